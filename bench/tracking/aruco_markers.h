#pragma once
// The ArUco markers the tracking comparisons print on their generated frames: both trackers are
// given the same pictures (ours registers them, ArUco knows them by id).
#include <opencv2/aruco.hpp>
#include <opencv2/core.hpp>

namespace tessivo::bench {

// OpenCV's 6 x 6 dictionary of 250 markers.
cv::Ptr<cv::aruco::Dictionary> arucoDictionary();

// Marker id of that dictionary as a 64 x 64 CV_8UC3 picture with a one-cell border.
cv::Mat arucoPicture(int id);

} // namespace tessivo::bench

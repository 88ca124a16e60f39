/*
 * Draws ArUco markers as colour pictures from one dictionary, created on first use.
 */
#include "bench/tracking/aruco_markers.h"

#include <opencv2/imgproc.hpp>

namespace tessivo::bench {

cv::Ptr<cv::aruco::Dictionary> arucoDictionary() {
    static const cv::Ptr<cv::aruco::Dictionary> d = cv::aruco::getPredefinedDictionary(cv::aruco::DICT_6X6_250);
    return d;
}

cv::Mat arucoPicture(int id) {
    cv::Mat grey;
    // 6 cells plus a border cell on each side make 8, so each is 8 pixels wide.
    cv::aruco::drawMarker(arucoDictionary(), id, 64, grey, 1);
    cv::Mat bgr;
    cv::cvtColor(grey, bgr, cv::COLOR_GRAY2BGR);
    return bgr;
}

} // namespace tessivo::bench

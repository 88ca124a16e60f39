#include "tracking_test_support.h"

#include "assets/asset_reader.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <atomic>
#include <fstream>
#include <unistd.h>

namespace tessivo::testing_support {

MarkerRegistry registryOf(const std::vector<cv::Mat>& pictures) {
    MarkerRegistry registry;
    for (const cv::Mat& picture : pictures) {
        cv::Mat pattern;
        cv::resize(picture, pattern, cv::Size(patternSize, patternSize), 0, 0, cv::INTER_NEAREST);
        registry.entries.push_back(makeMarkerTemplate(pattern));
    }
    return registry;
}

scenegen::SceneMarker placedMarker(const cv::Mat& picture, double turnDegrees, double tiltDegrees, double x,
                                   double y, double z) {
    scenegen::SceneMarker marker;
    marker.picture = picture;
    marker.side = 100.0f;
    marker.pose = scenegen::poseFromAngles(tiltDegrees, 0.0, turnDegrees, x, y, z);
    return marker;
}

scenegen::SceneFrame renderMarkers(const std::vector<scenegen::SceneMarker>& markers, int width, int height) {
    scenegen::SceneSpec spec;
    spec.width = width;
    spec.height = height;
    spec.markers = markers;
    return scenegen::renderScene(spec);
}

double largestCornerError(const std::array<cv::Point2f, 4>& corners, const std::array<cv::Point2d, 4>& truth) {
    double largest = 0.0;
    for (std::size_t k = 0; k < 4; ++k) {
        largest = std::max(largest, std::hypot(corners[k].x - truth[k].x, corners[k].y - truth[k].y));
    }
    return largest;
}

} // namespace tessivo::testing_support

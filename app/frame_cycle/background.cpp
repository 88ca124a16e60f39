#include "app/frame_cycle/background.h"

#include <opencv2/imgproc.hpp>

namespace tessivo {

cv::Mat wrapCameraFrame(const std::uint8_t* pixels, int width, int height) {
    return cv::Mat(height, width, CV_8UC3, const_cast<std::uint8_t*>(pixels));
}

cv::Mat makeWorkImage(const cv::Mat& cameraFrame, int viewportWidth, int viewportHeight) {
    if (cameraFrame.cols == viewportWidth && cameraFrame.rows == viewportHeight) {
        return cameraFrame;
    }
    cv::Mat work;
    cv::resize(cameraFrame, work, cv::Size(viewportWidth, viewportHeight), 0, 0, cv::INTER_CUBIC);
    return work;
}

void packBackgroundPixels(const cv::Mat& workImage, cv::Mat& rgbx) {
    cv::cvtColor(workImage, rgbx, cv::COLOR_BGR2RGBA);
}

} // namespace tessivo

#include "app/frame_cycle/background.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>

namespace tessivo {

cv::Mat wrapCameraFrame(const std::uint8_t* pixels, int width, int height) {
    return cv::Mat(height, width, CV_8UC3, const_cast<std::uint8_t*>(pixels));
}

cv::Mat makeWorkImage(const cv::Mat& cameraFrame, int viewportWidth, int viewportHeight) {
    if (cameraFrame.cols == viewportWidth && cameraFrame.rows == viewportHeight) {
        return cameraFrame.clone();
    }
    cv::Mat work;
    cv::resize(cameraFrame, work, cv::Size(viewportWidth, viewportHeight), 0, 0, cv::INTER_CUBIC);
    return work;
}

cv::Mat makeBackgroundPicture(const cv::Mat& workImage) {
    cv::Mat flipped;
    cv::flip(workImage, flipped, 0);
    return flipped;
}

void fillBgrx(const cv::Mat& picture, int width, int height, std::uint8_t* destination, std::size_t pitch) {
    const std::size_t step = pitch & ~static_cast<std::size_t>(3);
    // Never read past the picture, whatever size the caller asks for.
    const int rows = std::min(height, picture.rows);
    const int columns = std::min(width, picture.cols);
    for (int y = 0; y < rows; ++y) {
        const std::uint8_t* source = picture.ptr<std::uint8_t>(y);
        std::uint8_t* target = destination + static_cast<std::size_t>(y) * step;
        for (int x = 0; x < columns; ++x) {
            target[4 * x + 0] = source[3 * x + 0];
            target[4 * x + 1] = source[3 * x + 1];
            target[4 * x + 2] = source[3 * x + 2];
            target[4 * x + 3] = 0;
        }
    }
}

} // namespace tessivo

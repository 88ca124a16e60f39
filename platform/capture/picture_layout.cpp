/*
 * Brings a decoded picture to three BGR channels and copies its rows in reverse order into the
 * packed record.
 */
#include "platform/capture/picture_layout.h"

#include <opencv2/imgproc.hpp>

#include <cstring>

namespace tessivo {

bool storeBottomUp(const cv::Mat& topDown, CapturePicture& out) {
    if (topDown.empty() || topDown.depth() != CV_8U) {
        return false;
    }
    cv::Mat bgr;
    switch (topDown.channels()) {
    case 1:
        cv::cvtColor(topDown, bgr, cv::COLOR_GRAY2BGR);
        break;
    case 3:
        // Shares the pixels of topDown without copying them.
        bgr = topDown;
        break;
    case 4:
        cv::cvtColor(topDown, bgr, cv::COLOR_BGRA2BGR);
        break;
    default:
        return false;
    }
    const std::size_t rowBytes = static_cast<std::size_t>(bgr.cols) * 3;
    out.width = bgr.cols;
    out.height = bgr.rows;
    out.bgr.resize(rowBytes * static_cast<std::size_t>(bgr.rows));
    for (int row = 0; row < bgr.rows; ++row) {
        // Copied row by row because a Mat may have gaps between rows. In a 480-row picture, source
        // row 0 lands in row 479.
        std::memcpy(out.bgr.data() + rowBytes * static_cast<std::size_t>(bgr.rows - 1 - row), bgr.ptr(row),
                    rowBytes);
    }
    return true;
}

} // namespace tessivo

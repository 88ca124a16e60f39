/*
 * Builds a small bitmap from a colour formula and writes it to disk; the writer takes each pixel
 * from the same function that tests can call for expected values.
 */
#include "tests/commands/stamp_test_support.h"

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

namespace tessivo::test {

std::uint32_t bitmapPixel(int column, int row) {
    // Red grows along a row, green and blue change from row to row.
    const std::uint32_t red = 40u + 50u * static_cast<std::uint32_t>(column);
    const std::uint32_t green = 30u + 100u * static_cast<std::uint32_t>(row);
    // Unsigned arithmetic: rows 0 to 2 give 200, 140 and 80, but row 4 would wrap below zero.
    const std::uint32_t blue = 200u - 60u * static_cast<std::uint32_t>(row);
    return (red << 16) | (green << 8) | blue;
}

bool writeTestBitmap(const std::string& path) {
    cv::Mat picture(bitmapHeight, bitmapWidth, CV_8UC3);
    for (int row = 0; row < bitmapHeight; ++row) {
        for (int column = 0; column < bitmapWidth; ++column) {
            const std::uint32_t rgb = bitmapPixel(column, row);
            // OpenCV stores blue first, so the low byte of 0xRRGGBB goes in first.
            picture.at<cv::Vec3b>(row, column) =
                cv::Vec3b(static_cast<std::uint8_t>(rgb & 0xff), static_cast<std::uint8_t>((rgb >> 8) & 0xff),
                          static_cast<std::uint8_t>(rgb >> 16));
        }
    }
    return cv::imwrite(path, picture);
}

} // namespace tessivo::test

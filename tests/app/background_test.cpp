#include "app/frame_cycle/background.h"

#include <gtest/gtest.h>

#include <vector>

namespace tessivo {
namespace {

// A camera buffer in the kit's layout: rows bottom-up, so its last row is the picture's top. The top
// row is red, the bottom row green, everything else black.
std::vector<std::uint8_t> cameraBuffer(int width, int height) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width * height * 3), 0);
    for (int x = 0; x < width; ++x) {
        pixels[static_cast<std::size_t>(((height - 1) * width + x) * 3 + 2)] = 255; // top: red
        pixels[static_cast<std::size_t>(x * 3 + 1)] = 255;                          // bottom: green
    }
    return pixels;
}

TEST(Background, WorkImageAtTheCameraSizeIsTheCameraBufferItself) {
    std::vector<std::uint8_t> pixels = cameraBuffer(8, 6);
    const cv::Mat frame = wrapCameraFrame(pixels.data(), 8, 6);
    EXPECT_EQ(frame.data, pixels.data());
    const cv::Mat work = makeWorkImage(frame, 8, 6);
    EXPECT_EQ(work.data, pixels.data()); // no copy: nothing writes the work image
    EXPECT_EQ(work.step[0], 8u * 3u);
}

// At every viewport size the work image keeps the camera's row order (bottom-up) for tracking and
// for the background texture, which the sprite turns upright.
TEST(Background, WorkImageKeepsTheCameraRowOrderAtEverySize) {
    struct Case {
        int viewportWidth;
        int viewportHeight;
    };
    const Case cases[] = {{8, 6}, {16, 12}, {5, 9}};
    std::vector<std::uint8_t> pixels = cameraBuffer(8, 6);
    const cv::Mat frame = wrapCameraFrame(pixels.data(), 8, 6);
    for (const Case& c : cases) {
        const cv::Mat work = makeWorkImage(frame, c.viewportWidth, c.viewportHeight);
        ASSERT_EQ(work.cols, c.viewportWidth);
        ASSERT_EQ(work.rows, c.viewportHeight);
        const cv::Vec3b first = work.at<cv::Vec3b>(0, c.viewportWidth / 2);
        const cv::Vec3b last = work.at<cv::Vec3b>(c.viewportHeight - 1, c.viewportWidth / 2);
        EXPECT_GT(first[1], 200) << c.viewportWidth; // bottom: green
        EXPECT_LT(first[2], 60) << c.viewportWidth;
        EXPECT_GT(last[2], 200) << c.viewportWidth; // top: red
        EXPECT_LT(last[1], 60) << c.viewportWidth;
    }
}

// The background texture's pixels: red, green, blue, then a fourth byte, rows in the work image's
// order; the buffer is reused while the size stays.
TEST(Background, PackedPixelsAreRedGreenBlueInTheWorkImageRowOrder) {
    std::vector<std::uint8_t> pixels = cameraBuffer(8, 6);
    pixels[3 * 9 + 0] = 10; // row 1, column 1: blue 10, green 20, red 30
    pixels[3 * 9 + 1] = 20;
    pixels[3 * 9 + 2] = 30;
    const cv::Mat work = makeWorkImage(wrapCameraFrame(pixels.data(), 8, 6), 8, 6);
    cv::Mat rgbx;
    packBackgroundPixels(work, rgbx);
    ASSERT_EQ(rgbx.type(), CV_8UC4);
    ASSERT_EQ(rgbx.size(), work.size());
    EXPECT_EQ(rgbx.at<cv::Vec4b>(1, 1), cv::Vec4b(30, 20, 10, 255));
    EXPECT_EQ(rgbx.at<cv::Vec4b>(0, 0), cv::Vec4b(0, 255, 0, 255)); // bottom row first: green
    EXPECT_EQ(rgbx.at<cv::Vec4b>(5, 0), cv::Vec4b(255, 0, 0, 255)); // top row last: red
    const std::uint8_t* buffer = rgbx.data;
    packBackgroundPixels(work, rgbx);
    EXPECT_EQ(rgbx.data, buffer);
}

} // namespace
} // namespace tessivo

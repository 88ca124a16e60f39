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

TEST(Background, CameraFrameWrapsTheBufferAndWorkImageCopiesIt) {
    std::vector<std::uint8_t> pixels = cameraBuffer(8, 6);
    const cv::Mat frame = wrapCameraFrame(pixels.data(), 8, 6);
    EXPECT_EQ(frame.data, pixels.data());
    const cv::Mat work = makeWorkImage(frame, 8, 6);
    EXPECT_NE(work.data, pixels.data());
    pixels[0] = 77; // the camera refills its buffer: the frame's work image must not change
    EXPECT_EQ(work.at<cv::Vec3b>(0, 0)[0], 0);
}

TEST(Background, FlippedPictureHasTheTopFirstAtEverySize) {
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
        const cv::Mat background = makeBackgroundPicture(work);
        ASSERT_EQ(background.size(), work.size());
        const cv::Vec3b top = background.at<cv::Vec3b>(0, c.viewportWidth / 2);
        const cv::Vec3b bottom = background.at<cv::Vec3b>(c.viewportHeight - 1, c.viewportWidth / 2);
        EXPECT_GT(top[2], 200) << c.viewportWidth;
        EXPECT_LT(top[1], 60) << c.viewportWidth;
        EXPECT_GT(bottom[1], 200) << c.viewportWidth;
        EXPECT_LT(bottom[2], 60) << c.viewportWidth;
        // The work image keeps the camera's row order for tracking.
        EXPECT_EQ(work.at<cv::Vec3b>(0, 0), bottom);
    }
}

TEST(Background, FillWritesBgrxRowsAtThePitchRoundedDownToFour) {
    cv::Mat picture(2, 3, CV_8UC3);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
            picture.at<cv::Vec3b>(y, x) = cv::Vec3b(static_cast<uchar>(10 * y + x), 100, 200);
        }
    }
    const std::size_t pitch = 15; // rounded down: rows start 12 bytes apart
    std::vector<std::uint8_t> texture(12 * 2 + 8, 0xEE);
    fillBgrx(picture, 3, 2, texture.data(), pitch);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
            const std::uint8_t* p = texture.data() + 12 * y + 4 * x;
            EXPECT_EQ(p[0], 10 * y + x);
            EXPECT_EQ(p[1], 100);
            EXPECT_EQ(p[2], 200);
            EXPECT_EQ(p[3], 0);
        }
    }
    EXPECT_EQ(texture[24], 0xEE); // nothing written past the last row
}

} // namespace
} // namespace tessivo

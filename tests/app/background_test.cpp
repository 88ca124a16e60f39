#include "app/frame_cycle/background.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <cmath>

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

namespace tessivo {
namespace {

TEST(Background, FullScreenPictureStandsInItsRectangleWithBlackBars) {
    std::vector<std::uint8_t> pixels = cameraBuffer(8, 6);
    const cv::Mat frame = wrapCameraFrame(pixels.data(), 8, 6);
    const PictureRect rect{4, 0, 8, 6}; // pillars of 4 pixels on a 16 x 6 viewport
    const cv::Mat background = composeBackground(frame, 16, 6, rect, nullptr);
    ASSERT_EQ(background.size(), cv::Size(16, 6));
    EXPECT_EQ(cv::countNonZero(background(cv::Rect(0, 0, 4, 6)).reshape(1)), 0);
    EXPECT_EQ(cv::countNonZero(background(cv::Rect(12, 0, 4, 6)).reshape(1)), 0);
    EXPECT_EQ(background.at<cv::Vec3b>(0, 6), cv::Vec3b(0, 0, 255));  // the picture's top row: red
    EXPECT_EQ(background.at<cv::Vec3b>(5, 6), cv::Vec3b(0, 255, 0));  // its bottom row: green
}

// Where the picture fills the viewport undistorted, the texture is filled from the camera's own rows
// (bottom-up, no copy at the same size); a picture in a smaller rectangle comes composed, top first.
TEST(Background, SourceIsTheCameraFrameWhereItFillsTheViewport) {
    std::vector<std::uint8_t> pixels = cameraBuffer(8, 6);
    const cv::Mat frame = wrapCameraFrame(pixels.data(), 8, 6);
    const BackgroundSource same = backgroundSource(frame, 8, 6, PictureRect{0, 0, 8, 6}, nullptr);
    EXPECT_TRUE(same.bottomUp);
    EXPECT_EQ(same.picture.data, pixels.data());
    const BackgroundSource larger = backgroundSource(frame, 16, 12, PictureRect{0, 0, 16, 12}, nullptr);
    EXPECT_TRUE(larger.bottomUp);
    EXPECT_EQ(larger.picture.size(), cv::Size(16, 12));
    EXPECT_GT(larger.picture.at<cv::Vec3b>(0, 8)[1], 200); // first row: the picture's bottom, green
    const BackgroundSource boxed = backgroundSource(frame, 16, 6, PictureRect{4, 0, 8, 6}, nullptr);
    EXPECT_FALSE(boxed.bottomUp);
    EXPECT_EQ(boxed.picture.at<cv::Vec3b>(0, 6), cv::Vec3b(0, 0, 255)); // first row: the top, red
}

TEST(Background, LensDistortionIsTakenOutOfThePicture) {
    // A bright dot where a lens with k1 = -0.2 shows a point; without the distortion it lies at
    // the point's pinhole picture.
    CameraCalibration calibration{300, 300, 160, 120, {-0.2, 0, 0, 0, 0}};
    const PictureCamera camera = calibratedPictureCamera(calibration, 320, 240);
    const double x = 120, y = 70, z = 300; // camera space, y up
    const std::array<double, 2> seen = projectToPicture(camera, x, y, z);
    cv::Mat storedPicture(240, 320, CV_8UC3, cv::Scalar::all(0));
    cv::circle(storedPicture, cv::Point(cvRound(seen[0]), cvRound(239 - seen[1])), 2, cv::Scalar::all(255),
               cv::FILLED);
    cv::Mat bottomUp;
    cv::flip(storedPicture, bottomUp, 0);
    UndistortionMaps maps;
    updateUndistortionMaps(maps, camera, 320, 240);
    const cv::Mat background = composeBackground(bottomUp, 320, 240, PictureRect{0, 0, 320, 240}, &maps);
    cv::Mat grey;
    cv::cvtColor(background, grey, cv::COLOR_BGR2GRAY);
    cv::Point brightest;
    cv::minMaxLoc(grey, nullptr, nullptr, nullptr, &brightest);
    const double idealColumn = calibration.cx + calibration.fx * x / z;
    const double idealRow = calibration.cy - calibration.fy * y / z;
    EXPECT_NEAR(brightest.x, idealColumn, 1.5);
    EXPECT_NEAR(brightest.y, idealRow, 1.5);
    EXPECT_GT(std::hypot(seen[0] - idealColumn, (239 - seen[1]) - idealRow), 5.0); // the lens moved it
}

} // namespace
} // namespace tessivo

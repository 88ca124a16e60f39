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

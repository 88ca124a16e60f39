/*
 * Checks the geometry that carries a camera picture onto the screen: first the rectangle
 * placePicture chooses, then the projection built from a camera and such a rectangle. One test
 * compares that projection with the fixed one, number by number. Another sends points through the
 * matrix and, separately, through the pinhole formula and the rectangle, and expects the same
 * pixel from both.
 */
#include "app/render/picture_view.h"
#include "app/render/render_constants.h"

#include <gtest/gtest.h>

namespace tessivo {
namespace {

TEST(PictureView, FullScreenKeepsTheAspectAndAWindowIsFilled) {
    struct Case {
        int pictureWidth, pictureHeight, viewportWidth, viewportHeight;
        bool keepAspect;
        PictureRect expected;
    };
    // For 640 x 480 on 1920 x 1080 the smaller scale is 1080 / 480 = 2.25, so the width is 1440
    // and (1920 - 1440) / 2 = 240 is left at each side. For 1280 x 720 on 1024 x 768 it is 0.8,
    // which gives a height of 576 and a top of 96. A picture of no size gets the whole viewport.
    const Case cases[] = {
        {640, 480, 1920, 1080, true, {240, 0, 1440, 1080}},  // pillars
        {1280, 720, 1024, 768, true, {0, 96, 1024, 576}},    // letterbox
        {640, 480, 1280, 960, true, {0, 0, 1280, 960}},      // same aspect
        {640, 480, 1920, 1080, false, {0, 0, 1920, 1080}},   // windowed: stretched
        {0, 0, 800, 600, true, {0, 0, 800, 600}},            // no picture
    };
    for (const Case& c : cases) {
        const PictureRect rect = placePicture(c.pictureWidth, c.pictureHeight, c.viewportWidth, c.viewportHeight,
                                              c.keepAspect);
        EXPECT_EQ(rect.left, c.expected.left) << c.pictureWidth << " on " << c.viewportWidth;
        EXPECT_EQ(rect.top, c.expected.top) << c.pictureWidth << " on " << c.viewportWidth;
        EXPECT_EQ(rect.width, c.expected.width) << c.pictureWidth << " on " << c.viewportWidth;
        EXPECT_EQ(rect.height, c.expected.height) << c.pictureWidth << " on " << c.viewportWidth;
    }
}

TEST(PictureView, DefaultCameraOnAFilledViewportIsTheFixedProjection) {
    const Mat4 fixed = cameraProjection(640.0f, 480.0f, 1000.0f);
    const Mat4 projection =
        pictureProjection(defaultPictureCamera(640, 480), PictureRect{0, 0, 640, 480}, 640.0f, 480.0f);
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            // Compared without tolerance, so both functions have to reach the same floats.
            EXPECT_EQ(projection.m[row][column], fixed.m[row][column]) << row << "," << column;
        }
    }
}

// Where a camera-space point lands on the viewport, in pixels from its top-left corner.
std::array<double, 2> viewportPixel(const Mat4& projection, double x, double y, double z, float width, float height) {
    double clip[4] = {0, 0, 0, 0};
    const double p[4] = {x, y, z, 1};
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 4; ++row) {
            // The point is a row vector, so its component number row multiplies that row of the
            // matrix.
            clip[column] += p[row] * projection.m[row][column];
        }
    }
    // After the divide by w, visible x and y run from -1 to 1; y is flipped because pixel rows
    // count downwards.
    return {(clip[0] / clip[3] + 1.0) * 0.5 * width, (1.0 - clip[1] / clip[3]) * 0.5 * height};
}

TEST(PictureView, APointLandsWhereTheCameraSawItOnThePicturesRectangle) {
    // fx differs from fy and the centre from 320, 240, so swapped axes or an ignored offset would
    // move the points.
    const CameraCalibration calibration{600, 560, 300, 260, {}};
    const PictureCamera camera = calibratedPictureCamera(calibration, 640, 480);
    const PictureRect rect{240, 0, 1440, 1080}; // full screen on 1920 x 1080
    const Mat4 projection = pictureProjection(camera, rect, 1920.0f, 1080.0f);
    const double points[][3] = {{0, 0, 500}, {-100, 50, 700}, {120, -90, 400}};
    for (const auto& p : points) {
        // The picture's own pixel (rows bottom-up), then onto the rectangle, y down.
        const double u = camera.cx + camera.fx * p[0] / p[2];
        const double v = camera.cy + camera.fy * p[1] / p[2];
        const double expectedX = rect.left + u * rect.width / 640.0;
        const double expectedY = rect.top + (480.0 - v) * rect.height / 480.0;
        const std::array<double, 2> pixel = viewportPixel(projection, p[0], p[1], p[2], 1920.0f, 1080.0f);
        EXPECT_NEAR(pixel[0], expectedX, 0.01);
        EXPECT_NEAR(pixel[1], expectedY, 0.01);
    }
}

} // namespace
} // namespace tessivo

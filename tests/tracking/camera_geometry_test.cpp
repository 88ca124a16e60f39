/*
 * Checks the camera model from both ends: camera-space points are projected to picture pixels, and
 * those pixels are turned into the centred, undistorted points that the pose solver takes. The
 * default camera must give exact values, calibrated ones must agree with an ideal pinhole, and the
 * projection itself is measured against OpenCV. The last test runs the whole chain, from a known
 * pose through projection and conversion to estimatePose. In each of these chains
 * toSolverImagePoints rewrites the points in place and returns the focal length that belongs to
 * them, so the two must be used together.
 */
#include "tracking/camera_geometry.h"
#include "tracking/pose_estimation.h"

#include <gtest/gtest.h>
#include <opencv2/calib3d.hpp>

#include <cmath>
#include <vector>

namespace tessivo {
namespace {

// Exact equality is possible because these inputs, the half sizes (160.5 for a width of 321) and
// their differences have exact float forms. In a 640 by 480 picture the point (17, 459) becomes
// (-303, 219). Points outside the picture, such as (1000, -3), are shifted in the same way and not
// clamped.
TEST(CameraGeometry, DefaultCameraGivesTheCentredPointsBitForBit) {
    const int sizes[][2] = {{640, 480}, {1280, 720}, {321, 241}};
    const float corners[] = {0.0f, 0.0f, 17.0f, 459.0f, 639.0f, 1.0f, 320.0f, 240.0f, 1000.0f, -3.0f};
    for (const auto& size : sizes) {
        const PictureCamera camera = defaultPictureCamera(size[0], size[1]);
        std::vector<float> points(std::begin(corners), std::end(corners));
        EXPECT_EQ(toSolverImagePoints(camera, points), 1000.0);
        for (std::size_t i = 0; i < points.size(); i += 2) {
            EXPECT_EQ(points[i], corners[i] - 0.5f * static_cast<float>(size[0]));
            EXPECT_EQ(points[i + 1], corners[i + 1] - 0.5f * static_cast<float>(size[1]));
        }
    }
}

// Camera points seen by a calibrated camera come back as a pinhole of focal length fx would see
// them, whatever the principal point, pixel aspect and lens distortion.
TEST(CameraGeometry, SolverPointsAreThoseOfASquarePixelPinholeOfFocalFx) {
    // The tolerance is multiplied by 100 where it is used, so 1e-3 allows 0.1 pixel and 2e-3
    // allows 0.2.
    struct Case {
        const char* name;
        CameraCalibration calibration;
        double tolerance;
    };
    const Case cases[] = {
        {"off-centre", {600, 600, 300, 260, {}}, 1e-3},
        {"non-square pixels", {800, 600, 330, 250, {}}, 1e-3},
        {"barrel distortion", {600, 600, 300, 260, {-0.2, 0, 0, 0, 0}}, 2e-3},
        {"all coefficients", {612.3, 611.8, 318.2, 241.5, {0.08, -0.21, 0.001, -0.002, 0.1}}, 2e-3},
    };
    const double cameraPoints[][3] = {{0, 0, 500}, {-120, 80, 600}, {150, -110, 450}, {-200, -150, 520}};
    for (const Case& c : cases) {
        const PictureCamera camera = calibratedPictureCamera(c.calibration, 640, 480);
        std::vector<float> points;
        for (const auto& p : cameraPoints) {
            const std::array<double, 2> pixel = projectToPicture(camera, p[0], p[1], p[2]);
            points.push_back(static_cast<float>(pixel[0]));
            points.push_back(static_cast<float>(pixel[1]));
        }
        const double focal = toSolverImagePoints(camera, points);
        // Compared at float precision, since a value such as 612.3 changes slightly when it is
        // stored as a 32-bit float.
        EXPECT_FLOAT_EQ(focal, c.calibration.fx) << c.name;
        for (std::size_t k = 0; k < std::size(cameraPoints); ++k) {
            const auto& p = cameraPoints[k];
            // The expected point holds no principal point and uses fx on both axes. With fx 800
            // and fy 600, the camera point (-120, 80, 600) must come back as (-160, 106.67),
            // although its picture row was made with fy.
            EXPECT_NEAR(points[2 * k], focal * p[0] / p[2], c.tolerance * 100) << c.name << " point " << k;
            EXPECT_NEAR(points[2 * k + 1], focal * p[1] / p[2], c.tolerance * 100) << c.name << " point " << k;
        }
    }
}

TEST(CameraGeometry, ProjectionAgreesWithOpenCvOnTheStoredPicture) {
    const CameraCalibration calibration{612.3, 611.8, 318.2, 241.5, {0.08, -0.21, 0.001, -0.002, 0.1}};
    const PictureCamera camera = calibratedPictureCamera(calibration, 640, 480);
    const std::vector<cv::Point3d> points = {{-120, 80, 600}, {150, -110, 450}, {10, 20, 300}};
    // OpenCV's camera space has y down, as the stored picture's rows run.
    std::vector<cv::Point3d> openCvPoints;
    for (const cv::Point3d& p : points) {
        openCvPoints.emplace_back(p.x, -p.y, p.z);
    }
    // The matrix is filled row by row. The points are already in camera space, so the rotation and
    // translation given to projectPoints are zero.
    const cv::Matx33d matrix(calibration.fx, 0, calibration.cx, 0, calibration.fy, calibration.cy, 0, 0, 1);
    std::vector<cv::Point2d> expected;
    cv::projectPoints(openCvPoints, cv::Vec3d(0, 0, 0), cv::Vec3d(0, 0, 0), matrix, calibration.distortion,
                      expected);
    for (std::size_t k = 0; k < points.size(); ++k) {
        const std::array<double, 2> pixel = projectToPicture(camera, points[k].x, points[k].y, points[k].z);
        // The picture's camera keeps its numbers as 32-bit floats.
        EXPECT_NEAR(pixel[0], expected[k].x, 1e-3);
        // OpenCV counts rows from the top and the picture from the bottom, so row y becomes 479 -
        // y in a picture of 480 rows.
        EXPECT_NEAR(pixel[1], 479.0 - expected[k].y, 1e-3); // bottom-up rows
    }
}

TEST(CameraGeometry, ADistortedCalibratedViewGivesTheTruePose) {
    const CameraCalibration calibration{600, 600, 300, 260, {-0.2, 0, 0, 0, 0}};
    const PictureCamera camera = calibratedPictureCamera(calibration, 640, 480);
    const float model[4][3] = {{-50, 50, 0}, {-50, -50, 0}, {50, -50, 0}, {50, 50, 0}};
    // Tilted 30 degrees about x, off to the side, so the corners reach where the lens bends most.
    const double angle = 30.0 * 3.14159265358979 / 180.0;
    const double r[9] = {1, 0, 0, 0, std::cos(angle), -std::sin(angle), 0, std::sin(angle), std::cos(angle)};
    const double t[3] = {-160, 90, 480};
    std::vector<float> image;
    for (const auto& m : model) {
        // Applies the row-major rotation, then the translation. The corner (-50, 50, 0) lands at
        // about (-210, 133.3, 505): y is 50 * cos 30 + 90 and z is 50 * sin 30 + 480.
        const double x = r[0] * m[0] + r[1] * m[1] + r[2] * m[2] + t[0];
        const double y = r[3] * m[0] + r[4] * m[1] + r[5] * m[2] + t[1];
        const double z = r[6] * m[0] + r[7] * m[1] + r[8] * m[2] + t[2];
        const std::array<double, 2> pixel = projectToPicture(camera, x, y, z);
        image.push_back(static_cast<float>(pixel[0]));
        image.push_back(static_cast<float>(pixel[1]));
    }
    float rotation[9];
    float translation[3];
    // Must come before estimatePose: it replaces the distorted pixels in image by pinhole points,
    // and the solver is given the focal length that fits those.
    const double focal = toSolverImagePoints(camera, image);
    const float error = estimatePose(4, &model[0][0], image.data(), focal, PoseTermination{}, rotation, translation);
    // A negative error ends the test here, before the translation is read.
    ASSERT_GE(error, 0.0f);
    EXPECT_LT(error, 0.05f);
    for (int i = 0; i < 3; ++i) {
        // The allowance is 0.2 percent of the distance, 0.96 units on each axis.
        EXPECT_NEAR(translation[i], t[i], 0.002 * 480) << i;
    }
}

} // namespace
} // namespace tessivo

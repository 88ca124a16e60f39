/*
 * Converts marker corners from bottom-up picture pixels into the pose solver's points, and
 * projects camera-space points back into such pixels. Distortion coefficients belong to the
 * stored, top-down rows, so code that applies or removes them flips y first and flips or negates
 * it afterwards. Everything needed travels in the PictureCamera; no state is kept between calls.
 */
#include "tracking/camera_geometry.h"

#include <opencv2/calib3d.hpp>

#include <vector>

namespace tessivo {
namespace {

// The row of a bottom-up y in the stored, top-down picture (and back: the map is its own inverse).
double flipRow(const PictureCamera& camera, double y) {
    // With 480 rows, 0 maps to 479 and 479 to 0.
    return static_cast<double>(camera.height - 1) - y;
}

} // namespace

PictureCamera defaultPictureCamera(int width, int height) {
    PictureCamera camera;
    camera.width = width;
    camera.height = height;
    camera.cx = 0.5f * static_cast<float>(width);
    camera.cy = 0.5f * static_cast<float>(height);
    return camera;
}

PictureCamera calibratedPictureCamera(const CameraCalibration& calibration, int width, int height) {
    PictureCamera camera;
    camera.width = width;
    camera.height = height;
    camera.fx = static_cast<float>(calibration.fx);
    camera.fy = static_cast<float>(calibration.fy);
    camera.cx = static_cast<float>(calibration.cx);
    // For height 480, a calibrated cy of 200 becomes 279. The distortion below is copied
    // unchanged, still describing top-down rows.
    camera.cy = static_cast<float>(static_cast<double>(height - 1) - calibration.cy);
    camera.distortion = calibration.distortion;
    return camera;
}

bool hasLensDistortion(const PictureCamera& camera) {
    for (const double k : camera.distortion) {
        if (k != 0.0) {
            return true;
        }
    }
    return false;
}

double toSolverImagePoints(const PictureCamera& camera, std::span<float> points) {
    // A trailing unpaired value is left untouched.
    const std::size_t count = points.size() / 2;
    if (!hasLensDistortion(camera)) {
        // The default camera's points come out exactly as x - w/2, y - h/2.
        const float aspect = camera.fx / camera.fy;
        // With fx 1000 and fy 500 the aspect is 2: a point 30 pixels above the centre becomes 60,
        // and 60/1000 is the same slope as 30/500.
        for (std::size_t i = 0; i < count; ++i) {
            points[2 * i] = points[2 * i] - camera.cx;
            points[2 * i + 1] = (points[2 * i + 1] - camera.cy) * aspect;
        }
        return static_cast<double>(camera.fx);
    }
    // OpenCV removes the distortion in the stored picture's rows (top-down).
    std::vector<cv::Point2d> stored(count);
    std::vector<cv::Point2d> normalised;
    for (std::size_t i = 0; i < count; ++i) {
        stored[i] = {points[2 * i], flipRow(camera, points[2 * i + 1])};
    }
    // The principal point is flipped along with the points, so both are in top-down rows.
    const cv::Matx33d matrix(camera.fx, 0, camera.cx, 0, camera.fy, flipRow(camera, camera.cy), 0, 0, 1);
    try {
        // With no new camera matrix given, the results are plain x/z and y/z ratios, not pixels.
        // The caller's points are still unchanged if this throws.
        cv::undistortPoints(stored, normalised, matrix, camera.distortion, cv::noArray(), cv::noArray(),
                            cv::TermCriteria(cv::TermCriteria::COUNT | cv::TermCriteria::EPS, 100, 1e-12));
    } catch (const cv::Exception&) {
        return -1.0; // the solver refuses a focal length <= 0: binding rejects the pose
    }
    for (std::size_t i = 0; i < count; ++i) {
        points[2 * i] = static_cast<float>(camera.fx * normalised[i].x);
        // The minus turns y upward again. Scaling by fx instead of fy gives the square pixels that
        // the aspect factor gives above.
        points[2 * i + 1] = static_cast<float>(-camera.fx * normalised[i].y);
    }
    return static_cast<double>(camera.fx);
}

std::array<double, 2> projectToPicture(const PictureCamera& camera, double x, double y, double z) {
    const double xn = x / z;
    const double yn = -y / z; // stored rows run downward
    const auto& d = camera.distortion;
    const double r2 = xn * xn + yn * yn;
    // Nested form of 1 + k1 r2 + k2 r2² + k3 r2³; k3 is d[4] because p1 and p2 sit between.
    const double radial = 1.0 + r2 * (d[0] + r2 * (d[1] + r2 * d[4]));
    const double xd = xn * radial + 2.0 * d[2] * xn * yn + d[3] * (r2 + 2.0 * xn * xn);
    const double yd = yn * radial + d[2] * (r2 + 2.0 * yn * yn) + 2.0 * d[3] * xn * yn;
    const double row = camera.fy * yd + flipRow(camera, camera.cy);
    // Default 640 x 480 camera, point (100, 50, 1000): yn is -0.05, row is -50 + 239 = 189, and
    // flipping gives y = 290, 50 above cy; x is 420.
    return {camera.fx * xd + camera.cx, flipRow(camera, row)};
}

} // namespace tessivo

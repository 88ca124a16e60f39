#pragma once
// The geometry of the camera that took a picture: focal lengths, principal point and lens
// distortion, and the one conversion of marker corners into the pose solver's image points
// (centred, y up, square pixels of focal length fx, lens distortion removed).
#include <array>
#include <span>

namespace tessivo {

// The focal length of the default camera, in pixels of the picture the camera delivers.
inline constexpr float defaultFocalLength = 1000.0f;

// A calibrated camera as calibration tools report it (OpenCV's convention): pixels of the picture
// as stored, top row first, pixel centres at whole numbers; distortion k1, k2, p1, p2, k3.
struct CameraCalibration {
    double fx = defaultFocalLength;
    double fy = defaultFocalLength;
    double cx = 0.0;
    double cy = 0.0;
    std::array<double, 5> distortion{};
};

// The camera of one picture in the coordinates tracking works in: rows bottom-up, so y grows
// upward on the displayed picture. The principal point (cx, cy) is in those pixels.
struct PictureCamera {
    int width = 0;
    int height = 0;
    float fx = defaultFocalLength;
    float fy = defaultFocalLength;
    float cx = 0.0f;
    float cy = 0.0f;
    std::array<double, 5> distortion{}; // k1, k2, p1, p2, k3 of the stored (top-down) picture
};

// The default camera of a width x height picture: focal length 1000, principal point at
// (width / 2, height / 2), no distortion.
PictureCamera defaultPictureCamera(int width, int height);

// The calibrated camera for a width x height picture (cy turned from top-down to bottom-up rows).
PictureCamera calibratedPictureCamera(const CameraCalibration& calibration, int width, int height);

// True when the camera has a distortion coefficient other than 0.
bool hasLensDistortion(const PictureCamera& camera);

// Turns image points (x, y pairs in pixels of the picture, bottom-up rows) in place into the pose
// solver's points: distortion removed, relative to the principal point, y scaled by fx / fy, so
// that a pinhole of focal length fx with square pixels holds exactly. Returns that focal length.
// For a camera without distortion this is x - cx and (y - cy) * (fx / fy) in 32-bit floats.
double toSolverImagePoints(const PictureCamera& camera, std::span<float> points);

// The pixel (bottom-up rows) where a camera-space point (x right, y up, z forward) appears in the
// picture, lens distortion included. z must be above 0.
std::array<double, 2> projectToPicture(const PictureCamera& camera, double x, double y, double z);

} // namespace tessivo

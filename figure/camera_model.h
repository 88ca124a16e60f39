#pragma once
// The camera model that figure binding hands to pose estimation: the focal length and the viewport
// whose centre is the principal point. The frame cycle publishes it every frame.

namespace tessivo {

// The focal length every frame uses, in pixels.
inline constexpr float defaultFocalLength = 1000.0f;

// Focal length and viewport size of the current frame (32-bit floats, as binding uses them).
struct CameraModel {
    float focalLength = defaultFocalLength;
    float viewportWidth = 0.0f;
    float viewportHeight = 0.0f;
};

// The program's camera model; written by the frame cycle before the script's main, read by
// bindFigure. Main thread only.
extern CameraModel cameraModel;

} // namespace tessivo

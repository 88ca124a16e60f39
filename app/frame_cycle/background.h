#pragma once
// The per-frame picture built from the camera frame: the work image at viewport size, rows as the
// camera delivers them (bottom-up). Tracking reads it and the background texture is filled from it
// as it is; the sprite shows it upright.
#include <opencv2/core.hpp>

#include <cstdint>

namespace tessivo {

// A header over the camera's buffer (width x height pixels of 3 bytes, rows packed); no copy.
cv::Mat wrapCameraFrame(const std::uint8_t* pixels, int width, int height);

// The work image: the camera frame itself when the sizes match (nothing writes it, and the camera
// keeps its buffer until the next grab), else a new bicubic resize to viewportWidth x viewportHeight.
cv::Mat makeWorkImage(const cv::Mat& cameraFrame, int viewportWidth, int viewportHeight);

} // namespace tessivo

#pragma once
// The per-frame pictures built from the camera frame: the work image at viewport size, rows as the
// camera delivers them (bottom-up), which tracking reads, and its pixels packed as red, green, blue,
// unused for the background texture, rows kept in that order (the sprite shows them upright).
#include <opencv2/core.hpp>

#include <cstdint>

namespace tessivo {

// A header over the camera's buffer (width x height pixels of 3 bytes, rows packed); no copy.
cv::Mat wrapCameraFrame(const std::uint8_t* pixels, int width, int height);

// The work image: the camera frame itself when the sizes match (nothing writes it, and the camera
// keeps its buffer until the next grab), else a new bicubic resize to viewportWidth x viewportHeight.
cv::Mat makeWorkImage(const cv::Mat& cameraFrame, int viewportWidth, int viewportHeight);

// Packs the work image's blue-green-red pixels as red, green, blue, unused into rgbx (reallocated
// only when the size changes), the layout the background texture's storage has.
void packBackgroundPixels(const cv::Mat& workImage, cv::Mat& rgbx);

} // namespace tessivo

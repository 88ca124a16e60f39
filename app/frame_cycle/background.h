#pragma once
// The per-frame pictures built from the camera frame: the work image at viewport size (rows as the
// camera delivers them, bottom-up) and the background picture (flipped, top row first), packed into
// 32-bit blue-green-red-unused pixels for the background texture.
#include <opencv2/core.hpp>

#include <cstdint>
#include <vector>

namespace tessivo {

// A header over the camera's buffer (width x height pixels of 3 bytes, rows packed); no copy.
cv::Mat wrapCameraFrame(const std::uint8_t* pixels, int width, int height);

// The work image: a copy of the camera frame when the sizes match, else a bicubic resize to
// viewportWidth x viewportHeight. A new image owned by the caller.
cv::Mat makeWorkImage(const cv::Mat& cameraFrame, int viewportWidth, int viewportHeight);

// The background picture: the work image flipped about the horizontal axis.
cv::Mat makeBackgroundPicture(const cv::Mat& workImage);

// Copies width x height pixels of picture into destination as blue, green, red, 0, advancing the
// destination by pitch rounded down to a multiple of 4 per row. destination holds height rows.
void fillBgrx(const cv::Mat& picture, int width, int height, std::uint8_t* destination, std::size_t pitch);

} // namespace tessivo

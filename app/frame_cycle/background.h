#pragma once
// The per-frame pictures built from the camera frame: the work image that tracking reads (the
// picture at the size the camera delivers, rows bottom-up) and the background picture at viewport
// size (flipped, top row first, the picture in its rectangle), packed into 32-bit
// blue-green-red-unused pixels for the background texture.
#include "app/render/picture_view.h"
#include "tracking/camera_geometry.h"

#include <opencv2/core.hpp>

#include <cstdint>
#include <vector>

namespace tessivo {

// A header over the camera's buffer (width x height pixels of 3 bytes, rows packed); no copy.
cv::Mat wrapCameraFrame(const std::uint8_t* pixels, int width, int height);

// The camera frame at width x height: a copy when the sizes match (the work image), else a bicubic
// resize. A new image owned by the caller.
cv::Mat makeWorkImage(const cv::Mat& cameraFrame, int width, int height);

// The background picture: the work image flipped about the horizontal axis.
cv::Mat makeBackgroundPicture(const cv::Mat& workImage);

// The maps that draw a camera's picture, lens distortion removed, onto a width x height rectangle
// (top row first). Built for one camera and size; rebuilt by updateUndistortionMaps when they change.
struct UndistortionMaps {
    PictureCamera camera;
    int width = 0;
    int height = 0;
    cv::Mat mapX;
    cv::Mat mapY;
};

// Makes maps fit camera and a width x height rectangle; keeps them when they already do.
void updateUndistortionMaps(UndistortionMaps& maps, const PictureCamera& camera, int width, int height);

// The background picture at viewportWidth x viewportHeight: the camera frame in rect (resized, or
// with lens distortion removed through maps when given), black around it.
cv::Mat composeBackground(const cv::Mat& cameraFrame, int viewportWidth, int viewportHeight, const PictureRect& rect,
                          const UndistortionMaps* maps);

// Copies width x height pixels of picture into destination as blue, green, red, 0, advancing the
// destination by pitch rounded down to a multiple of 4 per row. destination holds height rows.
void fillBgrx(const cv::Mat& picture, int width, int height, std::uint8_t* destination, std::size_t pitch);

} // namespace tessivo

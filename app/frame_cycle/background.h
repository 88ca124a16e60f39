#pragma once
// The per-frame pictures built from the camera frame: the work image that tracking reads (the
// picture at the size the camera delivers, rows bottom-up) and the picture the background texture
// is filled from: the camera frame itself (or its resize) where it fills the viewport undistorted,
// else the composed background at viewport size (top row first, the picture in its rectangle),
// packed as red-green-blue-unused pixels for the texture.
#include "app/render/picture_view.h"
#include "tracking/camera_geometry.h"

#include <opencv2/core.hpp>

#include <cstdint>
#include <vector>

namespace tessivo {

// A header over the camera's buffer (width x height pixels of 3 bytes, rows packed); no copy.
cv::Mat wrapCameraFrame(const std::uint8_t* pixels, int width, int height);

// The camera frame at width x height: the camera frame itself when the sizes match (the work image:
// nothing writes it, and the camera keeps its buffer until the next grab), else a new bicubic resize.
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

// The picture the background texture is filled from, viewportWidth x viewportHeight, and whether
// its rows run bottom-up: the camera frame itself (resized when the sizes differ) where it fills
// the viewport without lens distortion, so that nothing is flipped or composed; else
// composeBackground's picture, top row first.
struct BackgroundSource {
    cv::Mat picture;
    bool bottomUp = false;
};
BackgroundSource backgroundSource(const cv::Mat& cameraFrame, int viewportWidth, int viewportHeight,
                                  const PictureRect& rect, const UndistortionMaps* maps);

// Packs a picture's blue-green-red pixels as red, green, blue, unused into rgbx (reallocated only
// when the size changes), the layout the background texture's storage has.
void packBackgroundPixels(const cv::Mat& picture, cv::Mat& rgbx);

} // namespace tessivo

#pragma once
// Where the camera picture stands on the back buffer, and the projection that draws figures onto
// that picture with the camera that took it.
#include "common/math/math3d.h"
#include "tracking/camera_geometry.h"

namespace tessivo {

// A rectangle of the viewport in pixels, from its top-left corner.
struct PictureRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

// Where a pictureWidth x pictureHeight picture goes on a viewportWidth x viewportHeight viewport:
// the whole viewport (stretched per axis), or with keepAspect the largest centred rectangle of
// the picture's aspect (bars above and below or left and right).
PictureRect placePicture(int pictureWidth, int pictureHeight, int viewportWidth, int viewportHeight,
                         bool keepAspect);

// The camera projection for figures on a picture taken by camera and shown in rect of the
// viewport: a camera-space point lands on the viewport where the camera saw it (lens distortion
// aside: the background shows the picture with it removed). Near plane 1, far plane 100000. For
// the default camera of a picture that fills the viewport this is cameraProjection(width, height,
// 1000).
Mat4 pictureProjection(const PictureCamera& camera, const PictureRect& rect, float viewportWidth,
                       float viewportHeight);

} // namespace tessivo

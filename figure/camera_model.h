#pragma once
// The camera model that figure binding hands to pose estimation: the camera of the current frame's
// picture (the default one, or the calibrated one of config.lua). The frame cycle publishes it
// every frame.
#include "tracking/camera_geometry.h"

namespace tessivo {

// The camera of the current frame's picture; written by the frame cycle before the script's main,
// read by bindFigure. Main thread only.
extern PictureCamera cameraModel;

} // namespace tessivo

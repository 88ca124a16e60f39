#include "figure/camera_model.h"

namespace tessivo {

PictureCamera cameraModel;

} // namespace tessivo

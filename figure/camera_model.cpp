#include "figure/camera_model.h"

namespace tessivo {

CameraModel cameraModel;

} // namespace tessivo

#include "app/lifecycle/drawing_objects.h"

#include "app/event_log/event_log.h"
#include "script/scene_settings.h"

namespace tessivo {

bool createDrawingObjects(const Device& device) {
    const bool shaders20 = device.caps.vertexShaderMajor >= 2 && device.caps.pixelShaderMajor >= 2;
    if (!shaders20) {
        writeLog("WARNING: Not support vertex shader 2.0 and pixel shader 2.0\n");
    }
    figureEffectAvailable = false;
    return true;
}

void releaseDrawingObjects() { figureEffectAvailable = false; }

void restoreDrawingObjects(const Device&) {}

void loseDrawingObjects() {}

} // namespace tessivo

/*
 * Defines the shared scene settings and restores the light defaults for a new session.
 */
#include "script/scene_settings.h"

namespace tessivo {

RenderSettings renderSettings;
bool figureEffectAvailable = false;

void resetLightDefaults() {
    renderSettings.lightPosition = {0.0f, 0.0f, 0.0f};
    renderSettings.lightDirection = {0.0f, 0.0f, 1.0f};
}

} // namespace tessivo

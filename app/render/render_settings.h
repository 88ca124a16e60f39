#pragma once
// The light and the render method of the run, written by the script commands and read by
// renderFrame.
#include "common/math/math3d.h"
#include "script/scene_settings.h"

#include <cstdint>

namespace tessivo {

// Render methods: 0 plain, 1 shadowed; every other value draws the camera background only.
inline constexpr std::int32_t kRenderMethodPlain = 0;
inline constexpr std::int32_t kRenderMethodShadowed = 1;

// The light (camera space) and the render method: the record the script's scene commands write
// (script/scene_settings.h), so the renderer draws with exactly what the script set.

// Gives the light its defaults, position (0, 0, 0) looking at (0, 0, 1); the method is kept.
inline void resetLightDefaults(RenderSettings& settings) {
    settings.lightPosition = Vec3{0.0f, 0.0f, 0.0f};
    settings.lightDirection = Vec3{0.0f, 0.0f, 1.0f};
}

} // namespace tessivo

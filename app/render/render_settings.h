#pragma once
// The light and the render method of the run, written by the script commands and read by
// renderFrame.
#include "platform/math/math3d.h"

#include <cstdint>

namespace tessivo {

// Render methods: 0 plain, 1 shadowed; every other value draws the camera background only.
inline constexpr std::int32_t kRenderMethodPlain = 0;
inline constexpr std::int32_t kRenderMethodShadowed = 1;

// The light (camera space) and the render method.
struct RenderSettings {
    Vec3 lightPosition{0.0f, 0.0f, 0.0f};  // where the shadow light sits
    Vec3 lightDirection{0.0f, 0.0f, 1.0f}; // the point the light looks at (not a vector)
    std::int32_t renderMethod = kRenderMethodPlain;
};

// Gives the light its defaults, position (0, 0, 0) looking at (0, 0, 1); the method is kept.
inline void resetLightDefaults(RenderSettings& settings) {
    settings.lightPosition = Vec3{0.0f, 0.0f, 0.0f};
    settings.lightDirection = Vec3{0.0f, 0.0f, 1.0f};
}

} // namespace tessivo

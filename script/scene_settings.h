#pragma once
// Scene settings that the script changes and the renderer reads: the light and the render method.
#include "common/math/math3d.h"

#include <cstdint>

namespace tessivo {

// A point or direction of the light, in camera space (the renderer's 3-vector).
using LightVector = Vec3;

// How the frame is drawn and where the point light is.
struct RenderSettings {
    LightVector lightPosition{0.0f, 0.0f, 0.0f};
    LightVector lightDirection{0.0f, 0.0f, 1.0f}; // the point the light looks at, not normalised
    std::int32_t renderMethod = 0;                // 0 plain; 1 lit with shadows (needs the figure effect)
};

// The settings of the running program; written by the scene commands and session start, read by
// the frame's rendering. Main thread and init worker only, never at the same time.
extern RenderSettings renderSettings;

// True while the figure effect exists (set by session start, cleared at session end);
// setRenderMethod changes the method only while it is true.
extern bool figureEffectAvailable;

// Sets the light defaults of a new session: position (0, 0, 0), direction (0, 0, 1). The render
// method keeps its value.
void resetLightDefaults();

} // namespace tessivo

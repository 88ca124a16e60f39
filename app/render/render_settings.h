#pragma once
// The light and the render method of the run, written by the script commands and read by
// renderFrame.
#include "script/scene_settings.h"

#include <cstdint>

namespace tessivo {

// Render methods: 0 plain, 1 shadowed; every other value draws the camera background only.
inline constexpr std::int32_t kRenderMethodPlain = 0;
inline constexpr std::int32_t kRenderMethodShadowed = 1;

// The light (camera space) and the render method are the record the script's scene commands write
// (RenderSettings in script/scene_settings.h), so the renderer draws with exactly what the script set.

} // namespace tessivo

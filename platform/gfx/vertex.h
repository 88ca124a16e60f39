#pragma once
// The one vertex layout of every mesh drawn by the graphics layer.
#include <cstdint>

namespace tessivo {

// One mesh vertex: position, up to three blend weights (the last matrix takes 1 - their sum),
// blend indices (kept for the layout; bone combinations bind matrices by place), normal, diffuse
// colour 0xAARRGGBB and one texture coordinate set (v = 0 at the top of the picture).
struct GfxVertex {
    float position[3];
    float blendWeights[3];
    std::uint8_t blendIndices[4];
    float normal[3];
    std::uint32_t diffuse /*0xAARRGGBB*/;
    float uv[2];
};

static_assert(sizeof(GfxVertex) == 52, "GfxVertex must stay tightly packed");

} // namespace tessivo

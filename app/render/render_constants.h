#pragma once
// The fixed values of frame rendering: clear values, the camera and light matrices and the
// shadow sampling offsets.
#include "app/render/render_settings.h"
#include "common/math/math3d.h"

#include <array>
#include <bit>
#include <cstdint>

namespace tessivo {

// Clear colour 0xAARRGGBB (alpha 0, blue 255) and depth of every pass.
inline constexpr std::uint32_t kRenderClearColour = 0x000000FFu;
inline constexpr float kRenderClearDepth = 1.0f;

// The camera's focal length in pixels.
inline constexpr float kFocalLength = 1000.0f;

// Size of the square shadow map and its depth surface.
inline constexpr int kShadowMapSize = 512;

// The twelve shadow sampling offsets as exact 32-bit float encodings (x bits, y bits).
inline constexpr std::uint32_t kOffsetTableBits[12][2] = {
    {0xbb50c693u, 0xbb81dbf5u}, {0xbc066c4cu, 0xba3c5d64u}, {0xbbdeb146u, 0x3b9248aau},
    {0xbb02240bu, 0x3bc6a10eu}, {0x3c19f972u, 0xbaf99408u}, {0x3b977fb7u, 0xbb999bbbu},
    {0x3ba639d6u, 0x3bf57271u}, {0x3aed63dcu, 0xbc0ee65cu}, {0x3ba260bfu, 0x3a24ed91u},
    {0x3c0f6d5du, 0x3b83fc8fu}, {0xbb4e0aa6u, 0xbc153924u}, {0xbbfd4bc7u, 0xbbbf4467u},
};

// The offsets as the 4-vectors (x, y, 0, 0) given to g_Offset.
constexpr std::array<Vec4, 12> makeOffsetTable() {
    std::array<Vec4, 12> table{};
    for (int k = 0; k < 12; ++k) {
        table[k] = Vec4{std::bit_cast<float>(kOffsetTableBits[k][0]),
                        std::bit_cast<float>(kOffsetTableBits[k][1]), 0.0f, 0.0f};
    }
    return table;
}

// The shadow sampling offsets.
inline constexpr std::array<Vec4, 12> offsetTable = makeOffsetTable();

// The camera view: left-handed look-at from (0, 0, 0) towards (0, 0, 1), y up.
Mat4 cameraView();

// The camera projection for a viewport: view volume (width / focal, height / focal), near 1,
// far 100000.
Mat4 cameraProjection(float viewportWidth, float viewportHeight, float focalLength);

// The light view: look-at from lightPosition towards the point lightDirection, y up.
Mat4 lightView(const RenderSettings& settings);

// The light projection: vertical field of view pi/2, aspect 1, near 0.01, far 10000.
Mat4 lightProjection();

} // namespace tessivo

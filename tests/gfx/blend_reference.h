#pragma once
// CPU reference for the blend-strip drawings: where each strip column must land on screen.
#include "platform/gfx/mesh.h"
#include "common/math/math3d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace tessivo::testing {

// Checks, at every vertex column of a strip made by makeBlendStrip, that the pixel at the centre
// of the column's expected span is covered (not black) and the pixels 3 rows beyond its ends are
// not. The expected span blends `worlds` by the vertices' weights the way skinning does
// (n = blendCount matrices, the last taking 1 - the other weights), then applies viewProjection.
inline void expectStripMatchesReference(const std::vector<std::uint32_t>& picture, const GfxMesh& mesh,
                                        const Mat4* worlds, int blendCount, const Mat4& viewProjection,
                                        int width, int height) {
    auto toPixel = [&](const GfxVertex& v) {
        Mat4 skin{};
        for (auto& row : skin.m)
            for (float& x : row)
                x = 0;
        float used = 0;
        for (int i = 0; i < blendCount; ++i) {
            const float w = i < blendCount - 1 ? v.blendWeights[i] : 1.0f - used;
            used += i < blendCount - 1 ? v.blendWeights[i] : 0.0f;
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 4; ++c)
                    skin.m[r][c] += w * worlds[i].m[r][c];
        }
        const Vec3 clip = transformCoord(
            transformCoord(Vec3{v.position[0], v.position[1], v.position[2]}, skin), viewProjection);
        return Vec3{(clip.x + 1.0f) * 0.5f * static_cast<float>(width),
                    (1.0f - clip.y) * 0.5f * static_cast<float>(height), 0.0f};
    };
    auto covered = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= width || y >= height)
            return false;
        return (picture[static_cast<std::size_t>(y * width + x)] & 0x00FFFFFFu) != 0;
    };
    for (std::size_t i = 0; i + 1 < mesh.vertices.size(); i += 2) {
        const Vec3 top = toPixel(mesh.vertices[i]);
        const Vec3 bottom = toPixel(mesh.vertices[i + 1]);
        int x = static_cast<int>(std::floor(top.x));
        if (x >= width)
            x = width - 1;
        if (x < 0)
            x = 0;
        const int centre = static_cast<int>(std::floor((top.y + bottom.y) * 0.5f));
        EXPECT_TRUE(covered(x, centre)) << "column " << i / 2 << " centre row " << centre;
        EXPECT_FALSE(covered(x, static_cast<int>(std::floor(top.y)) - 3)) << "column " << i / 2 << " above";
        EXPECT_FALSE(covered(x, static_cast<int>(std::floor(bottom.y)) + 3))
            << "column " << i / 2 << " below";
    }
}

} // namespace tessivo::testing

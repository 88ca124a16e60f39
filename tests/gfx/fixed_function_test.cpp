/*
 * Tests the drawing path without an effect, where drawSubset takes its look from the device's
 * render states, transforms and the texture of stage 0. Each picture test sets that state, clears,
 * draws and reads the back buffer, comparing it with given colours or with the CPU blend
 * reference. The last test checks that bad face ranges, indices and blend values are refused.
 */
#include "platform/gfx/device.h"
#include "platform/gfx/mesh.h"
#include "tests/gfx/blend_reference.h"
#include "tests/support/gl_test_fixture.h"
#include "tests/gfx/test_meshes.h"

#include <gtest/gtest.h>

namespace tessivo {
namespace {
using testing::makeBlendStrip;
using testing::makeQuad;

class GfxFixedFunctionTest : public testing::GlTest {
protected:
    // Stage 0 is emptied first so that the device no longer uses the texture when the test gives
    // it up, with the GL context still alive.
    void releaseGpuObjects() override {
        setTexture(device, 0, nullptr);
        texture.reset();
        mesh = GfxMesh{};
    }
    void drawPlainStates() {
        setRenderState(device, GfxRenderState::CullMode, kCullNone);
        setRenderState(device, GfxRenderState::ZEnable, 0);
        // Lighting off lets the vertex colour reach the pixel as it is.
        setRenderState(device, GfxRenderState::Lighting, 0);
    }
    GfxMesh mesh;
    GfxTextureRef texture;
};

// Stage 0 multiplies the texture by the vertex colour; the colour 0xAARRGGBB keeps its channels.
TEST_F(GfxFixedFunctionTest, TextureIsModulatedByTheVertexColour) {
    struct Case {
        std::uint32_t diffuse;
        std::uint32_t texel; // 0xAARRGGBB
        bool textured;
        std::uint32_t expectedRgb;
    };
    // In the third case green is 255 x 128 / 255 = 128, or 0x80. The first has three different
    // channels, so a swapped order would show. The last one's texture is made but not bound,
    // leaving the vertex colour alone.
    const Case cases[] = {
        {0xFFFFFFFFu, 0xFF336699u, true, 0x336699},
        {0xFFFF0000u, 0xFFFFFFFFu, true, 0xFF0000},
        {0xFF00FF00u, 0xFF808080u, true, 0x008000},
        {0xFF0000FFu, 0xFFFFFFFFu, false, 0x0000FF},
    };
    const float normal[3] = {0, 0, -1};
    for (const Case& c : cases) {
        makeQuad(mesh, -1, -1, 1, 1, 0.5f, normal, c.diffuse);
        texture = createTextureFromPixels(reinterpret_cast<const std::uint8_t*>(&c.texel), 1, 1, 4, false);
        setTexture(device, 0, c.textured ? texture : nullptr);
        drawPlainStates();
        clear(device, kClearTarget | kClearZBuffer, 0x00000000u, 1.0f, 0);
        ASSERT_EQ(drawSubset(device, mesh, 0), S_OK);
        const auto picture = readBackBuffer();
        const std::uint32_t got = GlTest::rgbAt(picture, kWidth / 2, kHeight / 2);
        for (int ch = 0; ch < 3; ++ch) {
            EXPECT_NEAR(testing::channel(got, ch), testing::channel(c.expectedRgb, ch), 1)
                << std::hex << "diffuse " << c.diffuse << " texel " << c.texel;
        }
    }
}

// Vertex blending with 1..3 weights uses 2..4 world matrices; with two, w0 goes to world 0 and
// 1 - w0 to world 1. Off (0) uses world 0 alone.
TEST_F(GfxFixedFunctionTest, VertexBlendingMatchesTheCpuReference) {
    makeBlendStrip(mesh, 16, 0.08f, 0.5f);
    const Mat4 world0 = matrixTranslation(0, 0.5f, 0);
    const Mat4 world1 = matrixTranslation(0, -0.5f, 0);
    // The state's value counts the weights, so the matrices in use are one more; hence blend + 1
    // for the reference below.
    for (std::uint32_t blend : {0u, 1u}) {
        setTransform(device, gfxWorldMatrix(0), world0);
        // Set even when blending is off, so that a wrong use of world 1 would pull the strip away
        // from its expected place.
        setTransform(device, gfxWorldMatrix(1), world1);
        setRenderState(device, GfxRenderState::VertexBlend, blend);
        setTexture(device, 0, nullptr);
        drawPlainStates();
        clear(device, kClearTarget | kClearZBuffer, 0x00000000u, 1.0f, 0);
        ASSERT_EQ(drawSubset(device, mesh, 0), S_OK);
        const Mat4 worlds[2] = {world0, world1};
        testing::expectStripMatchesReference(readBackBuffer(), mesh, worlds, static_cast<int>(blend) + 1,
                                             Mat4{}, kWidth, kHeight);
    }
}

TEST_F(GfxFixedFunctionTest, SubsetReachingPastTheIndicesIsRefused) {
    const float normal[3] = {0, 0, -1};
    makeQuad(mesh, -1, -1, 1, 1, 0.5f, normal);
    // The quad has faces 0 and 1; two faces from face 1 on would need a face 2.
    mesh.attributeTable = {{0, 1, 2}};
    EXPECT_LT(drawSubset(device, mesh, 0), 0);
    mesh.attributeTable = {{0, 0, 2}};
    // The face range is valid again, but the last of the six indices now points past vertices
    // 0..3.
    mesh.indices[5] = 4; // no vertex 4
    invalidateMeshBuffers(mesh);
    EXPECT_LT(drawSubset(device, mesh, 0), 0);
    // One more than the highest number of weights, 3.
    EXPECT_LT(setRenderState(device, GfxRenderState::VertexBlend, 4), 0);
}

} // namespace
} // namespace tessivo

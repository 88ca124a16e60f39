/*
 * Checks GfxDevice's rules for scenes, viewports, clears and render targets. One test works on a
 * device that was never loaded; the rest use the fixture's device, read its state back through
 * getViewport and judge clears by the pixels of readBackBuffer.
 */
#include "platform/gfx/device.h"
#include "tests/support/gl_test_fixture.h"

#include <gtest/gtest.h>

namespace tessivo {
namespace {

using testing::GlTest;

// A plain TEST, so no fixture opens a window first. A failed loadDevice must leave the device as
// unloaded as before: the last beginScene is still refused.
TEST(GfxDeviceWithoutContext, SceneAndViewportFailUntilLoaded) {
    GfxDevice device;
    GfxViewport viewport;
    EXPECT_LT(beginScene(device), 0);
    EXPECT_LT(endScene(device), 0);
    EXPECT_LT(getViewport(device, viewport), 0);
    EXPECT_LT(loadDevice(device, 64, 64), 0); // no GL context is current in this test
    EXPECT_LT(beginScene(device), 0);
}

using GfxDeviceTest = GlTest;

TEST_F(GfxDeviceTest, ScenesDoNotNest) {
    EXPECT_EQ(beginScene(device), S_OK);
    EXPECT_LT(beginScene(device), 0);
    EXPECT_EQ(endScene(device), S_OK);
    EXPECT_LT(endScene(device), 0);
}

// The viewport's y counts from the top of the picture; a clear covers the viewport alone.
TEST_F(GfxDeviceTest, ClearCoversTheViewportCountedFromTheTop) {
    // Blue over the whole picture first, so that pixels the red clear must not touch have a known
    // colour.
    clear(device, kClearTarget | kClearZBuffer, 0xFF0000FFu, 1.0f, 0);
    ASSERT_EQ(setViewport(device, GfxViewport{10, 5, 20, 12, 0.0f, 1.0f}), S_OK);
    clear(device, kClearTarget, 0xFFFF0000u, 1.0f, 0);
    const auto picture = readBackBuffer();
    struct Case {
        int x, y;
        std::uint32_t rgb;
    };
    // The viewport spans x 10..29 (10 + 20 - 1) and y 5..16 (5 + 12 - 1). The first two pixels are
    // its opposite corners, the other four lie one step outside the left, top, right and bottom
    // edges.
    const Case cases[] = {
        {10, 5, 0xFF0000}, {29, 16, 0xFF0000}, {9, 5, 0x0000FF},
        {10, 4, 0x0000FF}, {30, 16, 0x0000FF}, {29, 17, 0x0000FF},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(testing::GlTest::rgbAt(picture, c.x, c.y), c.rgb) << "pixel " << c.x << "," << c.y;
    }
}

// Switching to a texture target sets the viewport to its size; switching back restores the
// back buffer's.
TEST_F(GfxDeviceTest, RenderTargetSwitchResetsTheViewport) {
    GfxTextureRef target = createRenderTargetTexture(512, 512);
    GfxSurfaceRef backBuffer;
    ASSERT_EQ(getRenderTarget(device, backBuffer), S_OK);
    ASSERT_EQ(setRenderTarget(device, getTextureSurface(target, 0)), S_OK);
    GfxViewport viewport;
    getViewport(device, viewport);
    EXPECT_EQ(viewport.width, 512);
    EXPECT_EQ(viewport.height, 512);
    clear(device, kClearTarget, 0xFFFFFFFFu, 1.0f, 0);
    ASSERT_EQ(setRenderTarget(device, backBuffer), S_OK);
    getViewport(device, viewport);
    EXPECT_EQ(viewport.width, kWidth);
    EXPECT_EQ(viewport.height, kHeight);
    EXPECT_LT(setRenderTarget(device, nullptr), 0);
    EXPECT_LT(setRenderTarget(device, createDepthStencilSurface(4, 4)), 0);
    EXPECT_EQ(getTextureSurface(createTexture(4, 4, false), 0), nullptr);
}

} // namespace
} // namespace tessivo

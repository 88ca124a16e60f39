#pragma once
// Test fixture: a hidden SDL window with an OpenGL 3.3 core context (Mesa's software renderer),
// a loaded GfxDevice on it, and back-buffer readback with row 0 at the top. Tests skip when there
// is no display.
#include "platform/gfx/device.h"
#include "tests/support/gl_context.h"

#include <SDL2/SDL.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace tessivo::testing {

class GlTest : public ::testing::Test {
protected:
    static constexpr int kWidth = 128;
    static constexpr int kHeight = 96;

    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr)
            GTEST_SKIP() << "no display";
        ASSERT_TRUE(window_.open("gfx test", kWidth, kHeight)) << SDL_GetError();
        ASSERT_EQ(loadDevice(device, kWidth, kHeight), S_OK);
    }

    void TearDown() override {
        releaseGpuObjects();
        unloadDevice(device);
    }

    // Tests drop their GL objects here, before the context goes.
    virtual void releaseGpuObjects() {}

    // The back buffer as 0xAARRGGBB pixels, row 0 at the top of the picture.
    std::vector<std::uint32_t> readBackBuffer() {
        std::vector<std::uint32_t> bottomUp(static_cast<std::size_t>(kWidth * kHeight));
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        device.targetsDirty = true;
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glReadPixels(0, 0, kWidth, kHeight, GL_BGRA, GL_UNSIGNED_BYTE, bottomUp.data());
        std::vector<std::uint32_t> topDown(bottomUp.size());
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                topDown[static_cast<std::size_t>(y * kWidth + x)] =
                    bottomUp[static_cast<std::size_t>((kHeight - 1 - y) * kWidth + x)];
            }
        }
        return topDown;
    }

    // One pixel of a top-down picture without its alpha, 0xRRGGBB.
    static std::uint32_t rgbAt(const std::vector<std::uint32_t>& picture, int x, int y) {
        return picture[static_cast<std::size_t>(y * kWidth + x)] & 0x00FFFFFFu;
    }

    GfxDevice device;

private:
    test::HiddenGlWindow window_;
};

// Channel c (0 blue, 1 green, 2 red) of a 0xAARRGGBB pixel.
inline int channel(std::uint32_t pixel, int c) {
    return static_cast<int>((pixel >> (8 * c)) & 0xFF);
}

} // namespace tessivo::testing

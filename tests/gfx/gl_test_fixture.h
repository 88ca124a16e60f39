#pragma once
// Test fixture: a hidden SDL window with an OpenGL 3.3 core context (Mesa's software renderer),
// a loaded GfxDevice on it, and back-buffer readback with row 0 at the top. Tests skip when there
// is no display.
#include "platform/gfx/device.h"
#include "tests/support/gl_driver_pin.h"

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
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
        // llvmpipe then draws on this thread, so no driver thread is still running at exit.
        setenv("LP_NUM_THREADS", "0", 0);
        test::pinSoftwareDriver();
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
        window_ = SDL_CreateWindow("gfx test", 0, 0, kWidth, kHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        ASSERT_NE(window_, nullptr) << SDL_GetError();
        context_ = SDL_GL_CreateContext(window_);
        ASSERT_NE(context_, nullptr) << SDL_GetError();
        ASSERT_EQ(loadDevice(device, kWidth, kHeight), S_OK);
    }

    void TearDown() override {
        releaseGpuObjects();
        unloadDevice(device);
        if (context_ != nullptr)
            SDL_GL_DeleteContext(context_);
        if (window_ != nullptr)
            SDL_DestroyWindow(window_);
        // SDL stays initialised for the process: quitting closes the display, which unloads Mesa's
        // driver and leaves the leak checker unable to name (and so to pass over) its allocations.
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
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
};

// Channel c (0 blue, 1 green, 2 red) of a 0xAARRGGBB pixel.
inline int channel(std::uint32_t pixel, int c) {
    return static_cast<int>((pixel >> (8 * c)) & 0xFF);
}

} // namespace tessivo::testing

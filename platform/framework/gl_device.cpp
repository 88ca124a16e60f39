/*
 * Sets up the window's GL context and clears, reads and saves its back buffer. Attributes must be
 * requested before the window exists, while querying capabilities needs a current context and also
 * changes its depth convention. Clearing and readback do nothing without a device, and the PNG
 * writer builds on the readback, so it fails then too.
 */
#include "platform/framework/gl_device.h"

#include <SDL.h>
#include <epoxy/gl.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <cstdio>
#include <cstring>

namespace tessivo {

bool readBackBuffer(std::vector<std::uint8_t>& bgr, int& width, int& height) {
    Device* device = getDevice();
    if (!device) {
        return false;
    }
    width = device->backBufferWidth;
    height = device->backBufferHeight;
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
    std::vector<std::uint8_t> bottomUp(rowBytes * static_cast<std::size_t>(height));
    GLint previousFramebuffer = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previousFramebuffer);
    // Bound before glReadBuffer because the read buffer belongs to the bound framebuffer, and
    // GL_BACK is valid only for the default one.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    // Rows must be packed tightly to match rowBytes: a width of 3 gives 9 bytes, which the default
    // alignment of 4 would pad to 12, overrunning bottomUp.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_BGR, GL_UNSIGNED_BYTE, bottomUp.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previousFramebuffer));
    // GL rows run bottom-up; pictures here run top-down.
    bgr.resize(bottomUp.size());
    for (int y = 0; y < height; ++y) {
        std::memcpy(bgr.data() + static_cast<std::size_t>(y) * rowBytes,
                    bottomUp.data() + static_cast<std::size_t>(height - 1 - y) * rowBytes, rowBytes);
    }
    return true;
}

void clearBackBuffer(std::uint32_t argb) {
    if (!getDevice()) {
        return;
    }
    // For 0x80FF0000 this gives alpha 128/255, about 0.5, and red 1.0.
    auto channel = [argb](int shift) { return static_cast<float>((argb >> shift) & 0xffu) / 255.0f; };
    glClearColor(channel(16), channel(8), channel(0), channel(24));
    glClearDepth(1.0);
    glClearStencil(0);
    // glClear honours the depth mask, so with depth writes off the old depth would remain.
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

namespace gl_device {

void requestContextAttributes() {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
}

DeviceCaps queryCapsAndSetDepthRange() {
    DeviceCaps caps;
    const int version = epoxy_gl_version();       // 33 for 3.3
    const int glslVersion = epoxy_glsl_version(); // 330 for 3.30
    if (glslVersion >= 330) {
        caps.vertexShaderMajor = 3;
        caps.pixelShaderMajor = 3;
    } else if (glslVersion >= 110) {
        caps.vertexShaderMajor = 2;
        caps.pixelShaderMajor = 2;
    }
    // GL 3.0 and later make R32F colour-renderable and blend on 8-bit RGBA framebuffers.
    caps.floatRenderTargets = version >= 30;
    caps.backBufferBlendsAsTexture = version >= 30;
    caps.backBufferBlendsAsRenderTarget = version >= 30;
    caps.maxVertexBlendMatrices = 4;
    caps.hardwareTransformAndLighting = true;
    // Clip control is core from GL 4.5; without it clip depth keeps GL's -1..1 range and
    // depthZeroToOne stays false.
    if (version >= 45 || epoxy_has_gl_extension("GL_ARB_clip_control")) {
        glClipControl(GL_LOWER_LEFT, GL_ZERO_TO_ONE);
        caps.depthZeroToOne = true;
    }
    return caps;
}

bool writeBackBufferPng(const std::string& path, int width, int height) {
    std::vector<std::uint8_t> bgr;
    int w = width;
    int h = height;
    if (!readBackBuffer(bgr, w, h) || w <= 0 || h <= 0) {
        return false;
    }
    // The Mat borrows bgr's memory, so the vector must outlive it; w and h now hold the device's
    // size, not the caller's.
    const cv::Mat picture(h, w, CV_8UC3, bgr.data());
    // imwrite can throw, for instance on a file extension it has no encoder for; callers get false
    // instead.
    try {
        return cv::imwrite(path, picture);
    } catch (const cv::Exception&) {
        return false;
    }
}

} // namespace gl_device
} // namespace tessivo

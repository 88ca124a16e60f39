/*
 * Keeps pictures in CPU memory until a GL name is asked for, then copies them to the GPU. The
 * create functions make no GL calls; textureGlName makes the GL object and uploads while the dirty
 * flag is set. Locking gives access to the CPU pixels, and unlocking sets that flag again. Render
 * targets and streamed textures have no CPU pixels: their upload only reserves storage, and
 * updateStreamedTexture then fills the streamed ones.
 */
#include "platform/gfx/texture.h"

#include "platform/image/image.h"

#include <algorithm>
#include <cstring>

namespace tessivo {
namespace {

// Callers must have checked that both sizes are positive. The byte count is worked out in size_t
// because 30000 x 20000 x 4 does not fit a 32-bit int.
GfxTextureRef makeBgraTexture(int width, int height, bool fullMipChain) {
    auto texture = std::make_shared<GfxTexture>();
    texture->width = width;
    texture->height = height;
    texture->levels = fullMipChain ? fullMipLevelCount(width, height) : 1;
    texture->pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
    return texture;
}

// A one-level texture record with no CPU pixels; null for a non-positive size.
GfxTextureRef makeTextureWithoutPixels(int width, int height) {
    if (width <= 0 || height <= 0)
        return nullptr;
    auto texture = std::make_shared<GfxTexture>();
    texture->width = width;
    texture->height = height;
    return texture;
}

// Needs a name already in glName, and leaves the texture bound on the active unit.
void uploadTexture(GfxTexture& texture) {
    glBindTexture(GL_TEXTURE_2D, texture.glName);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
    // Ends the chain at the last level that is filled, so the texture stays complete even under a
    // sampler with a mipmap filter.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, texture.levels - 1);
    if (texture.format == GfxTextureFormat::R32F) {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R32F, texture.width, texture.height, 0, GL_RED, GL_FLOAT, nullptr);
    } else if (texture.streamed) {
        // Storage only, in the byte order updates come in (the driver picks its layout from the
        // format given here); updateStreamedTexture fills it. The 4th byte of a texel reads as 0.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, texture.width, texture.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_ZERO);
    } else {
        // Unpack settings belong to the whole context, so both are set here and not assumed.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, texture.width, texture.height, 0, GL_BGRA, GL_UNSIGNED_BYTE,
                     texture.pixels.data());
        if (texture.levels > 1)
            glGenerateMipmap(GL_TEXTURE_2D);
    }
    const GLint minFilter = texture.levels > 1 ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    texture.dirty = false;
}

} // namespace

// A texture that was never used still has name 0, so dropping it makes no GL call.
GfxTexture::~GfxTexture() {
    if (glName != 0)
        glDeleteTextures(1, &glName);
}

// Halves the larger side, rounding down, until it is 1: 640 x 480 goes 640, 320, 160, 80, 40, 20,
// 10, 5, 2, 1, which is 10 levels.
int fullMipLevelCount(int width, int height) {
    int levels = 1;
    int size = std::max(width, height);
    while (size > 1) {
        size /= 2;
        ++levels;
    }
    return levels;
}

GfxTextureRef createTexture(int width, int height, bool fullMipChain) {
    if (width <= 0 || height <= 0)
        return nullptr;
    return makeBgraTexture(width, height, fullMipChain);
}

GfxTextureRef createTextureFromPixels(const std::uint8_t* bgra, int width, int height, int stride,
                                      bool fullMipChain) {
    if (bgra == nullptr || width <= 0 || height <= 0 || stride < width * 4)
        return nullptr;
    GfxTextureRef texture = makeBgraTexture(width, height, fullMipChain);
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
    // Row by row, since source rows may be padded: with width 3 and stride 16, 12 bytes are copied
    // and 4 skipped.
    for (int y = 0; y < height; ++y) {
        std::memcpy(texture->pixels.data() + rowBytes * static_cast<std::size_t>(y),
                    bgra + static_cast<std::size_t>(stride) * static_cast<std::size_t>(y), rowBytes);
    }
    return texture;
}

HRESULT createTextureFromFileInMemory(const std::uint8_t* bytes, std::size_t length, bool fullMipChain,
                                      GfxTextureRef& out) {
    out = nullptr;
    DecodedImage image;
    if (bytes == nullptr || length == 0 || !decodeImage(bytes, length, image) || image.empty()) {
        return E_FAIL;
    }
    out =
        createTextureFromPixels(image.bgra.data(), image.width, image.height, image.width * 4, fullMipChain);
    return out ? S_OK : E_FAIL;
}

GfxTextureRef createRenderTargetTexture(int width, int height) {
    GfxTextureRef texture = makeTextureWithoutPixels(width, height);
    if (texture) {
        texture->format = GfxTextureFormat::R32F;
        texture->renderTarget = true;
    }
    return texture;
}

GfxTextureRef createStreamedTexture(int width, int height) {
    GfxTextureRef texture = makeTextureWithoutPixels(width, height);
    if (texture)
        texture->streamed = true;
    return texture;
}

HRESULT updateStreamedTexture(GfxTexture& texture, const std::uint8_t* rgbx, std::size_t stride,
                                bool bottomUp) {
    if (!texture.streamed || rgbx == nullptr || stride < static_cast<std::size_t>(texture.width) * 4 ||
        stride % 4 != 0)
        return E_FAIL;
    // On the first update textureGlName allocates the storage that glTexSubImage2D writes into.
    glBindTexture(GL_TEXTURE_2D, textureGlName(texture));
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // The row length counts texels of 4 bytes, which is why stride must divide by 4: width 638
    // with stride 2560 gives 640, and 2 texels per row are skipped.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(stride / 4));
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, texture.width, texture.height, GL_RGBA, GL_UNSIGNED_BYTE, rgbx);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    // The rows are not turned here; spriteDraw reads this flag and flips v.
    texture.rowsBottomUp = bottomUp;
    return S_OK;
}

HRESULT lockTexture(GfxTexture& texture, GfxLockedRect& out) {
    out = {};
    // Streamed textures fail here too, because their pixels are empty.
    if (texture.renderTarget || texture.locked || texture.pixels.empty())
        return E_FAIL;
    texture.locked = true;
    out.bits = texture.pixels.data();
    out.pitch = texture.width * 4;
    return S_OK;
}

HRESULT unlockTexture(GfxTexture& texture) {
    if (!texture.locked)
        return E_FAIL;
    texture.locked = false;
    // Set after the writing, so an upload made while the texture was locked is followed by another
    // with the finished pixels.
    texture.dirty = true;
    return S_OK;
}

GLuint textureGlName(GfxTexture& texture) {
    if (texture.glName == 0) {
        glGenTextures(1, &texture.glName);
        texture.dirty = true;
    }
    // A render target is allocated once; drawing into it must not discard what it holds.
    if (texture.dirty)
        uploadTexture(texture);
    return texture.glName;
}

} // namespace tessivo

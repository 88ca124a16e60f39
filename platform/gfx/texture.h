#pragma once
// Textures: pixels kept in CPU memory (so loading threads can make them) and copied into a GL
// texture on first use on the thread that owns the GL context. Row 0 is the top of the picture.
#include "common/result/result.h"

#include <epoxy/gl.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace tessivo {

// Texel formats the system uses.
enum class GfxTextureFormat {
    Bgra8, // 32 bits per texel, bytes blue, green, red, alpha (or unused)
    R32F,  // one 32-bit float per texel; render targets only
};

// One texture. Shared through GfxTextureRef; the GL object is deleted with the last reference,
// which must then be dropped on the GL thread while the context still exists.
struct GfxTexture {
    int width = 0;
    int height = 0;
    int levels = 1; // mip levels; levels below 0 are built from level 0 on upload
    GfxTextureFormat format = GfxTextureFormat::Bgra8;
    bool renderTarget = false;        // drawn to through a surface; has no CPU pixels
    std::vector<std::uint8_t> pixels; // level 0, width * 4 bytes per row, top row first
    bool locked = false;
    bool dirty = true; // the CPU pixels changed since the last upload
    // Streamed: no CPU pixels; every update goes straight from the caller's red-green-blue-unused
    // rows into the GL texture, whose storage keeps its size and format. Alpha reads 0.
    bool streamed = false;
    bool rowsBottomUp = false; // level 0's first row is the bottom of the picture (drawing turns it)
    GLuint glName = 0; // 0 until first use

    GfxTexture() = default;
    GfxTexture(const GfxTexture&) = delete;
    GfxTexture& operator=(const GfxTexture&) = delete;
    ~GfxTexture();
};

// A counted reference to a texture; each holder keeps one.
using GfxTextureRef = std::shared_ptr<GfxTexture>;

// The level-0 pixels of a locked texture: the first row and the bytes from one row to the next.
struct GfxLockedRect {
    std::uint8_t* bits = nullptr;
    int pitch = 0;
};

// Number of levels of a full mip chain for a width x height texture.
int fullMipLevelCount(int width, int height);

// A new width x height BGRA texture, all bytes 0, with a full mip chain or one level. Returns null
// for a non-positive size. Any thread.
GfxTextureRef createTexture(int width, int height, bool fullMipChain);

// A new BGRA texture holding a copy of width x height pixels (top row first, rows `stride` bytes
// apart). Returns null for a non-positive size or missing pixels. Any thread.
GfxTextureRef createTextureFromPixels(const std::uint8_t* bgra, int width, int height, int stride,
                                      bool fullMipChain);

// Decodes an image file held in memory into a new texture (out). Returns S_OK, or E_FAIL
// leaving out null when the bytes are no picture. Any thread.
HRESULT createTextureFromFileInMemory(const std::uint8_t* bytes, std::size_t length, bool fullMipChain,
                                      GfxTextureRef& out);

// A new one-level single-channel 32-bit float texture to render into (the shadow map).
GfxTextureRef createRenderTargetTexture(int width, int height);

// A new one-level width x height texture for a picture replaced every frame (the camera
// background): see updateStreamedTexture. Null for a non-positive size. Any thread.
GfxTextureRef createStreamedTexture(int width, int height);

// Replaces all of a streamed texture's level 0 with width x height pixels of 4 bytes (red, green,
// blue, unused: the layout of the texture's storage, so the transfer is a plain copy) whose rows lie
// `stride` bytes apart, the bottom row first when bottomUp. GL thread only.
HRESULT updateStreamedTexture(GfxTexture& texture, const std::uint8_t* rgbx, std::size_t stride,
                                bool bottomUp);

// Locks level 0 for writing. Fails for render targets and textures already locked.
HRESULT lockTexture(GfxTexture& texture, GfxLockedRect& out);

// Ends a lock; the pixels are copied to the GL texture at its next use. Fails when not locked.
HRESULT unlockTexture(GfxTexture& texture);

// The GL texture name, creating or refreshing the GL texture first. GL thread only.
GLuint textureGlName(GfxTexture& texture);

} // namespace tessivo

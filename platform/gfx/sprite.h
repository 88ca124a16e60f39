#pragma once
// The sprite: draws textures unscaled in screen pixels of the current viewport (x right, y down
// from the viewport's top-left), for the camera background.
#include "platform/gfx/device.h"
#include "common/result/result.h"
#include "platform/gfx/texture.h"
#include "common/math/math3d.h"

#include <epoxy/gl.h>

#include <cstdint>

namespace tessivo {

// A sprite's GL objects; made by loadSprite, released by unloadSprite.
struct GfxSprite {
    GfxDevice* device = nullptr;
    GLuint program = 0;
    GLuint vertexArray = 0;
    GLuint vertexBuffer = 0;
    GLint rectLocation = -1;
    GLint depthLocation = -1;
    GLint bottomUpLocation = -1;
    GLint colourLocation = -1;
    GLint textureLocation = -1;
    bool begun = false;
};

// Makes the sprite on a loaded device; fails when its program does not build.
HRESULT loadSprite(GfxDevice& device, GfxSprite& sprite);

// Releases the sprite's GL objects.
void unloadSprite(GfxSprite& sprite);

// Begins drawing sprites (flags 0: no blending). Fails when already begun or not loaded.
HRESULT spriteBegin(GfxSprite& sprite, std::uint32_t flags);

// Draws the whole texture with its top-left texel at `position` (pixels; z is the depth 0..1),
// one texel per pixel, each texel multiplied by colour 0xAARRGGBB. Fails outside begin/end.
HRESULT spriteDraw(GfxSprite& sprite, GfxTexture& texture, Vec3 position, std::uint32_t colour);

// Ends sprite drawing and gives the device its own GL state back.
HRESULT spriteEnd(GfxSprite& sprite);

// Device loss and reset: nothing lives in lost memory; kept for the callers' sequence.
void spriteOnLostDevice(GfxSprite& sprite);
void spriteOnResetDevice(GfxSprite& sprite);

} // namespace tessivo

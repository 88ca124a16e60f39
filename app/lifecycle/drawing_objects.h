#pragma once
// The session's drawing objects: the drawing device over the GL context, the sprite and the figure
// effect (made at session start), the shadow map and its depth surface (made at every device reset).
#include "app/render/shadow_targets.h"
#include "platform/framework/framework.h"
#include "platform/gfx/device.h"
#include "platform/gfx/effect.h"
#include "platform/gfx/sprite.h"

namespace tessivo {

// Loads the drawing device, creates the sprite and, on devices with vertex and pixel shader 2.0,
// the figure effect (logging a warning when it cannot be had). False when the device or the sprite
// cannot be made; nothing is then held.
bool createDrawingObjects(const Device& device);

// Releases the sprite, the effect, the shadow targets and the drawing device. Main thread only.
void releaseDrawingObjects();

// After a device reset: the effect and the sprite restore their device objects, then the shadow map
// and its depth surface are created (stopping at the first failure).
void restoreDrawingObjects(const Device& device);

// Before a device reset or destruction: the sprite and the effect release their device objects;
// the shadow map and its depth surface are released.
void loseDrawingObjects();

// The drawing device, or null while no session holds one.
GfxDevice* sessionGfxDevice();

// The sprite, or null.
GfxSprite* sessionSprite();

// The figure effect, or null (devices without shader 2.0, or when it could not be built).
GfxEffect* sessionFigureEffect();

// The streamed texture the camera background is drawn from, width x height, kept from frame to
// frame while the size stays (a new one when it changes; released with the device objects). Null
// while no session holds a device.
GfxTextureRef sessionBackgroundTexture(int width, int height);

// The shadow map and its depth surface, or null while the device is lost or they failed.
const ShadowTargets* sessionShadowTargets();

} // namespace tessivo

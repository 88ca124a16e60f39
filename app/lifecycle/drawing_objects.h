#pragma once
// The session's drawing objects: the sprite and the figure effect (made at session start), the
// shadow map and its depth surface (made at every device reset).
#include "platform/framework/framework.h"

namespace tessivo {

// Creates the sprite and, on devices with vertex and pixel shader 2.0, the figure effect (logging
// the warnings when it cannot be had). False when the sprite cannot be created.
bool createDrawingObjects(const Device& device);

// Releases the sprite and the effect (both emptied). Main thread only.
void releaseDrawingObjects();

// After a device reset: the effect and the sprite restore their device objects, then the shadow map
// and its depth surface are created (stopping at the first failure).
void restoreDrawingObjects(const Device& device);

// Before a device reset or destruction: the sprite and the effect release their device objects;
// the shadow map and its depth surface are released.
void loseDrawingObjects();

} // namespace tessivo

#pragma once
// The fixed-function path: a small GLSL program that blends up to four world matrices by the
// vertex weights, applies view and projection, and modulates texture stage 0 by the vertex colour.
#include "platform/gfx/device.h"

namespace tessivo {

// Builds the program into the device (called by loadDevice); false when it does not build.
bool buildFixedFunctionProgram(GfxDevice& device);

// Makes the fixed-function program current with the device's transforms, vertex blending and
// stage-0 texture.
void useFixedFunction(GfxDevice& device);

} // namespace tessivo

#pragma once
// The shadow map (512 x 512, one level, 32-bit float red) and its depth surface; made at each
// device reset and released at each loss.
#include "platform/gfx/device.h"
#include "common/result/result.h"
#include "platform/gfx/texture.h"

namespace tessivo {

// The two shadow render targets; both null while the device is lost.
struct ShadowTargets {
    GfxTextureRef shadowMap;
    GfxSurfaceRef shadowDepth;
};

// Makes both targets (replacing any held). Fails, holding none, when one cannot be made.
HRESULT createShadowTargets(ShadowTargets& targets);

// Releases both targets (GL thread).
void releaseShadowTargets(ShadowTargets& targets);

} // namespace tessivo

/*
 * Creates and releases the shadow map and its depth surface as a pair, so that a caller finds
 * either both or neither.
 */
#include "app/render/shadow_targets.h"

#include "app/render/render_constants.h"

namespace tessivo {

HRESULT createShadowTargets(ShadowTargets& targets) {
    targets.shadowMap = createRenderTargetTexture(kShadowMapSize, kShadowMapSize);
    targets.shadowDepth = createDepthStencilSurface(kShadowMapSize, kShadowMapSize);
    // One target alone is of no use, so a half-made pair is released before failing.
    if (!targets.shadowMap || !targets.shadowDepth) {
        releaseShadowTargets(targets);
        return E_FAIL;
    }
    return S_OK;
}

void releaseShadowTargets(ShadowTargets& targets) {
    targets.shadowMap.reset();
    targets.shadowDepth.reset();
}

} // namespace tessivo

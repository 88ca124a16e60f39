#pragma once
// The figure effect: techniques "RenderShadow" (light-space depth into the shadow map) and
// "RenderScene" (textured, lit by one point light, soft shadows from the shadow map), each with
// one pass "P0".
//
// Skinned meshes are skinned once for both passes: "SkinVertices" captures each bone combination's
// skinned vertices (its pass draws nothing), and "RenderShadowSkinned" / "RenderSceneSkinned" draw
// the passes from the capture, pixel for pixel as the techniques without the suffix draw the mesh.
//
// Parameters: g_mWorld (4 matrices), g_mView, g_mProj, g_mShadowViewProjection (matrices),
// g_txShadow, g_txScene (textures), g_vMaterial (vector), g_LightPos (vector, first three used),
// g_blendNum (int, initially 1), g_Offset (12 vectors). Everything else starts at zero / none.
#include "platform/gfx/device.h"
#include "platform/gfx/effect.h"
#include "common/result/result.h"

#include <memory>

namespace tessivo {

inline constexpr const char* kSkinVerticesTechnique = "SkinVertices";
inline constexpr const char* kSkinnedTechniqueSuffix = "Skinned";

// The description of the figure effect (parameters, samplers, techniques with their GLSL).
GfxEffectDesc figureEffectDesc();

// Builds the figure effect on the device's context into out (owned by the caller). On failure
// the shader's name and log go to stderr, out stays null and the result is negative.
HRESULT createFigureEffect(GfxDevice& device, std::unique_ptr<GfxEffect>& out);

} // namespace tessivo

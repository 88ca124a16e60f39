/*
 * Describes the figure effect as data, its parameters, samplers and techniques, and passes that
 * description to createEffect. Shader sources are put together from shared GLSL bodies, so the
 * direct and the captured variants of a pass run the same fragment shader. Parameter, sampler and
 * technique names are plain strings that must match the GLSL and the code that looks them up.
 */
#include "model/effect/figure_effect.h"

#include "model/effect/figure_effect_glsl.h"

#include <string>

namespace tessivo {

GfxEffectDesc figureEffectDesc() {
    namespace glsl = figure_effect_glsl;
    GfxEffectDesc desc;
    desc.name = "figure effect";
    desc.params = {
        {"g_mWorld", GfxParamType::MatrixArray, 4, {}, 0},
        {"g_mView", GfxParamType::Matrix, 1, {}, 0},
        {"g_mProj", GfxParamType::Matrix, 1, {}, 0},
        {"g_mShadowViewProjection", GfxParamType::Matrix, 1, {}, 0},
        {"g_txShadow", GfxParamType::Texture, 1, {}, 0},
        {"g_txScene", GfxParamType::Texture, 1, {}, 0},
        {"g_vMaterial", GfxParamType::Vector, 1, {}, 0},
        {"g_LightPos", GfxParamType::Vector, 1, {}, 0},
        {"g_blendNum", GfxParamType::Int, 1, {}, 1},
        {"g_Offset", GfxParamType::VectorArray, 12, {}, 0},
    };
    desc.samplers = {
        {"g_samScene", "g_txScene", /*mipmapped=*/true, /*clamp=*/false},
        {"g_samShadow", "g_txShadow", /*mipmapped=*/false, /*clamp=*/true},
    };
    // Held as std::string because + cannot join two character pointers. The shared body goes
    // first, so its functions are declared before the vertex shader uses them.
    const std::string blend = glsl::blend_glsl;
    const std::string shadow = glsl::shadow_depth_glsl;
    const std::string scene = glsl::scene_light_glsl;
    desc.techniques = {
        {"RenderShadow", {{"P0", blend + shadow + glsl::shadow_vert, glsl::shadow_frag, {}}}},
        {"RenderScene", {{"P0", blend + scene + glsl::scene_vert, glsl::scene_frag, {}}}},
        {kSkinVerticesTechnique, {{"P0", blend + glsl::skin_stream_vert, "", {"s_position", "s_normal", "s_uv"}}}},
        {std::string("RenderShadow") + kSkinnedTechniqueSuffix,
         {{"P0", shadow + glsl::shadow_streamed_vert, glsl::shadow_frag, {}}}},
        {std::string("RenderScene") + kSkinnedTechniqueSuffix,
         {{"P0", scene + glsl::scene_streamed_vert, glsl::scene_frag, {}}}},
    };
    return desc;
}

HRESULT createFigureEffect(GfxDevice& device, std::unique_ptr<GfxEffect>& out) {
    return createEffect(device, figureEffectDesc(), out);
}

} // namespace tessivo

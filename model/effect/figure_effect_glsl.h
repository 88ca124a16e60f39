#pragma once
// The figure effect's GLSL bodies, embedded at build time from the .glsl/.vert/.frag files here.

namespace tessivo::figure_effect_glsl {

// Blend weighting shared by both vertex shaders (skinMatrix).
extern const char* const blend_glsl;
// The shadow pass: light-space depth z / w into every channel.
extern const char* const shadow_vert;
extern const char* const shadow_frag;
// The scene pass: texture lit by the point light with twelve shadow-map samples.
extern const char* const scene_vert;
extern const char* const scene_frag;

} // namespace tessivo::figure_effect_glsl

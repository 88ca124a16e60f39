#pragma once
// The figure effect's GLSL bodies, embedded at build time from the .glsl/.vert/.frag files here.

namespace tessivo::figure_effect_glsl {

// Blend weighting shared by the skinning vertex shaders (skinMatrix).
extern const char* const blend_glsl;
// The shadow pass: light-space depth z / w into every channel, from skinned or captured vertices.
extern const char* const shadow_depth_glsl;
extern const char* const shadow_vert;
extern const char* const shadow_streamed_vert;
extern const char* const shadow_frag;
// The scene pass: texture lit by the point light with twelve shadow-map samples, from skinned or
// captured vertices.
extern const char* const scene_light_glsl;
extern const char* const scene_vert;
extern const char* const scene_streamed_vert;
extern const char* const scene_frag;
// Skinning once per frame for both passes, captured by transform feedback.
extern const char* const skin_stream_vert;

} // namespace tessivo::figure_effect_glsl

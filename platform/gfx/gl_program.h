#pragma once
// Compiling and linking the GLSL programs of the graphics layer.
#include <epoxy/gl.h>

#include <string>
#include <vector>

namespace tessivo {

// Vertex attribute locations shared by every program that draws GfxVertex data.
// The GLSL inputs are named a_position, a_blendWeights, a_blendIndices, a_normal, a_diffuse, a_uv;
// the colour output is o_color.
enum GfxAttribLocation : GLuint {
    kAttribPosition = 0,
    kAttribBlendWeights = 1,
    kAttribBlendIndices = 2,
    kAttribNormal = 3,
    kAttribDiffuse = 4,
    kAttribUv = 5,
};

// The text put before every shader body: the GLSL version line and the function
// `vec4 tessivoClipPosition(vec4 c)` that vertex shaders apply to their clip position, which takes
// the system's 0..1 depth range to GL's when the context cannot switch its clip control.
std::string shaderPrelude();

// Compiles a vertex and a fragment shader body (the prelude is put in front) and links them with
// the attribute and output names above. On failure prints the name and the info log to stderr and
// returns 0. The caller owns the program (glDeleteProgram).
GLuint buildProgram(const char* name, const std::string& vertexBody, const std::string& fragmentBody);

// Compiles a vertex shader body alone and links it so that its outputs named in `varyings` are
// captured, interleaved in that order, by transform feedback (nothing is rasterised). Fails like
// buildProgram.
GLuint buildFeedbackProgram(const char* name, const std::string& vertexBody,
                            const std::vector<std::string>& varyings);

// True when the context maps depth 0..1 with glClipControl (set up by loadDevice).
bool clipControlActive();

// Records whether glClipControl took effect (called by loadDevice).
void setClipControlActive(bool active);

} // namespace tessivo

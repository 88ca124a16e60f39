#include "platform/gfx/fixed_function.h"

#include "platform/gfx/gl_program.h"

namespace tessivo {
namespace {

// Vertex blending as the classic pipeline does it: with n matrices, the first n - 1 weights are
// used as given and the last matrix takes 1 - their sum.
const char* kVertexShader = R"(
in vec3 a_position;
in vec3 a_blendWeights;
in vec4 a_diffuse;
in vec2 a_uv;
uniform mat4 u_world[4];
uniform mat4 u_view;
uniform mat4 u_projection;
uniform int u_blendCount;
out vec4 v_diffuse;
out vec2 v_uv;
void main() {
    float weights[4] = float[4](a_blendWeights.x, a_blendWeights.y, a_blendWeights.z, 0.0);
    mat4 skin = mat4(0.0);
    float used = 0.0;
    for (int i = 0; i < u_blendCount - 1; ++i) {
        skin += weights[i] * u_world[i];
        used += weights[i];
    }
    skin += (1.0 - used) * u_world[u_blendCount - 1];
    vec4 p = skin * vec4(a_position, 1.0);
    gl_Position = tessivoClipPosition(u_projection * (u_view * p));
    v_diffuse = a_diffuse;
    v_uv = a_uv;
}
)";

// Stage 0: colour = texture x diffuse, alpha = texture alpha; without a texture the vertex colour.
const char* kFragmentShader = R"(
in vec4 v_diffuse;
in vec2 v_uv;
uniform sampler2D u_texture;
uniform bool u_useTexture;
out vec4 o_color;
void main() {
    if (u_useTexture) {
        vec4 t = texture(u_texture, v_uv);
        o_color = vec4(t.rgb * v_diffuse.rgb, t.a);
    } else {
        o_color = v_diffuse;
    }
}
)";

} // namespace

bool buildFixedFunctionProgram(GfxDevice& device) {
    device.fixedProgram = buildProgram("fixed-function", kVertexShader, kFragmentShader);
    if (device.fixedProgram == 0)
        return false;
    const GLuint p = device.fixedProgram;
    device.fixedWorldLocation = glGetUniformLocation(p, "u_world");
    device.fixedViewLocation = glGetUniformLocation(p, "u_view");
    device.fixedProjectionLocation = glGetUniformLocation(p, "u_projection");
    device.fixedBlendCountLocation = glGetUniformLocation(p, "u_blendCount");
    device.fixedUseTextureLocation = glGetUniformLocation(p, "u_useTexture");
    device.fixedTextureLocation = glGetUniformLocation(p, "u_texture");
    return true;
}

void useFixedFunction(GfxDevice& device) {
    glUseProgram(device.fixedProgram);
    // Row-major matrices go up as they are: GLSL's M * v then equals p x M.
    glUniformMatrix4fv(device.fixedWorldLocation, 4, GL_FALSE, &device.world[0].m[0][0]);
    glUniformMatrix4fv(device.fixedViewLocation, 1, GL_FALSE, &device.view.m[0][0]);
    glUniformMatrix4fv(device.fixedProjectionLocation, 1, GL_FALSE, &device.projection.m[0][0]);
    glUniform1i(device.fixedBlendCountLocation, static_cast<GLint>(device.states.vertexBlend) + 1);
    glUniform1i(device.fixedTextureLocation, 0);
    glActiveTexture(GL_TEXTURE0);
    if (device.stage0Texture) {
        glBindTexture(GL_TEXTURE_2D, textureGlName(*device.stage0Texture));
        glBindSampler(0, device.samplerLinearWrap);
        glUniform1i(device.fixedUseTextureLocation, 1);
    } else {
        glBindTexture(GL_TEXTURE_2D, 0);
        glUniform1i(device.fixedUseTextureLocation, 0);
    }
}

} // namespace tessivo

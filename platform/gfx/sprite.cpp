/*
 * Draws a texture as one quad over the current viewport. A unit quad kept in a small vertex buffer
 * is stretched by the vertex shader to a rectangle computed from the pixel position and the
 * texture's size, so a draw changes uniforms and leaves the buffer alone. Loading must succeed
 * before spriteBegin, and draws are accepted only between spriteBegin and spriteEnd, which just
 * move a flag. The draw itself overrides the device's GL state and reapplies it before returning.
 */
#include "platform/gfx/sprite.h"

#include "platform/gfx/gl_program.h"

namespace tessivo {
namespace {

// u_rect: the quad's left, top, right, bottom in GL clip coordinates; v 0 at the picture's top, or
// at its bottom for a texture stored bottom row first (u_bottomUp 1), which so shows upright.
const char* kVertexShader = R"(
in vec2 a_position;
uniform vec4 u_rect;
uniform float u_depth;
uniform float u_bottomUp;
out vec2 v_uv;
void main() {
    vec2 corner = vec2(mix(u_rect.x, u_rect.z, a_position.x), mix(u_rect.y, u_rect.w, a_position.y));
    gl_Position = tessivoClipPosition(vec4(corner, u_depth, 1.0));
    v_uv = vec2(a_position.x, u_bottomUp > 0.5 ? 1.0 - a_position.y : a_position.y);
}
)";

// Level 0 is read explicitly, so smaller mip levels never soften the picture. A streamed texture
// gives alpha 0 here, which does not hide it because spriteDraw turns blending off.
const char* kFragmentShader = R"(
in vec2 v_uv;
uniform sampler2D u_texture;
uniform vec4 u_colour;
out vec4 o_color;
void main() {
    o_color = textureLod(u_texture, v_uv, 0.0) * u_colour;
}
)";

} // namespace

// Unloading first lets a sprite be loaded again without leaking its GL objects. The device pointer
// is set last, so a sprite whose program failed keeps a null device and spriteBegin refuses it.
HRESULT loadSprite(GfxDevice& device, GfxSprite& sprite) {
    unloadSprite(sprite);
    if (!device.loaded)
        return E_FAIL;
    sprite.program = buildProgram("sprite", kVertexShader, kFragmentShader);
    if (sprite.program == 0)
        return E_FAIL;
    sprite.rectLocation = glGetUniformLocation(sprite.program, "u_rect");
    sprite.depthLocation = glGetUniformLocation(sprite.program, "u_depth");
    sprite.bottomUpLocation = glGetUniformLocation(sprite.program, "u_bottomUp");
    sprite.colourLocation = glGetUniformLocation(sprite.program, "u_colour");
    sprite.textureLocation = glGetUniformLocation(sprite.program, "u_texture");
    // Corners in triangle strip order; y 0 is the quad's top edge because the shader mixes from
    // u_rect.y to u_rect.w.
    const float corners[8] = {0, 0, 1, 0, 0, 1, 1, 1};
    glGenVertexArrays(1, &sprite.vertexArray);
    glGenBuffers(1, &sprite.vertexBuffer);
    glBindVertexArray(sprite.vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, sprite.vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof(corners), corners, GL_STATIC_DRAW);
    glEnableVertexAttribArray(kAttribPosition);
    glVertexAttribPointer(kAttribPosition, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    sprite.device = &device;
    return S_OK;
}

void unloadSprite(GfxSprite& sprite) {
    if (sprite.program != 0)
        glDeleteProgram(sprite.program);
    if (sprite.vertexArray != 0)
        glDeleteVertexArrays(1, &sprite.vertexArray);
    if (sprite.vertexBuffer != 0)
        glDeleteBuffers(1, &sprite.vertexBuffer);
    // Back to zero names and a null device: a second unload deletes nothing, and spriteBegin fails
    // until the next load.
    sprite = GfxSprite{};
}

HRESULT spriteBegin(GfxSprite& sprite, std::uint32_t /*flags*/) {
    if (sprite.device == nullptr || sprite.begun)
        return E_FAIL;
    sprite.begun = true;
    return S_OK;
}

HRESULT spriteDraw(GfxSprite& sprite, GfxTexture& texture, Vec3 position, std::uint32_t colour) {
    if (!sprite.begun)
        return E_FAIL;
    GfxDevice& device = *sprite.device;
    applyDeviceState(device);
    // Sprites draw over everything: no blending (flags 0), no depth test or write, no culling.
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    const GfxViewport& v = device.viewport;
    const float width = static_cast<float>(v.width);
    const float height = static_cast<float>(v.height);
    // Pixels to clip coordinates, with y flipped. In an 800 x 600 viewport a 200 x 100 texture at
    // (100, 50) gives left -0.75, top 0.833, right -0.25 and bottom 0.5.
    const float left = 2.0f * position.x / width - 1.0f;
    const float top = 1.0f - 2.0f * position.y / height;
    const float right = 2.0f * (position.x + static_cast<float>(texture.width)) / width - 1.0f;
    const float bottom = 1.0f - 2.0f * (position.y + static_cast<float>(texture.height)) / height;
    glUseProgram(sprite.program);
    glUniform4f(sprite.rectLocation, left, top, right, bottom);
    glUniform1f(sprite.depthLocation, position.z);
    glUniform1f(sprite.bottomUpLocation, texture.rowsBottomUp ? 1.0f : 0.0f);
    glUniform4f(sprite.colourLocation, static_cast<float>((colour >> 16) & 0xFF) / 255.0f,
                static_cast<float>((colour >> 8) & 0xFF) / 255.0f, static_cast<float>(colour & 0xFF) / 255.0f,
                static_cast<float>((colour >> 24) & 0xFF) / 255.0f);
    glUniform1i(sprite.textureLocation, 0);
    // Unit 0 is made active before textureGlName runs, since that call may upload and so bind the
    // texture on whichever unit is active.
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, textureGlName(texture));
    glBindSampler(0, device.samplerLinearClamp);
    glBindVertexArray(sprite.vertexArray);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glBindVertexArray(0);
    applyDeviceState(device);
    return S_OK;
}

HRESULT spriteEnd(GfxSprite& sprite) {
    if (!sprite.begun)
        return E_FAIL;
    sprite.begun = false;
    return S_OK;
}

void spriteOnLostDevice(GfxSprite& /*sprite*/) {}

void spriteOnResetDevice(GfxSprite& /*sprite*/) {}

} // namespace tessivo

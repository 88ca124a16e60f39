/*
 * Keeps the drawing state in a GfxDevice record and turns it into OpenGL calls late. The setters
 * write to the record; applyDeviceState sends the viewport and render states to GL just before a
 * draw, and clear does the same for the little it needs. A change of render target or depth
 * surface raises targetsDirty, and whichever of those two runs next rebinds the framebuffer
 * through bindTargets. Transforms, material and the stage 0 texture are held here without being
 * sent. loadDevice has to succeed before applyDeviceState is used, because that function reads the
 * current render target.
 */
#include "platform/gfx/device.h"

#include "platform/gfx/fixed_function.h"
#include "platform/gfx/gl_program.h"

namespace tessivo {
namespace {

// Translates a kBlend value. kBlendOne has no case of its own: it reaches GL_ONE through the
// default, as does a value that matches none of the cases.
GLenum glBlendFactor(std::uint32_t factor) {
    switch (factor) {
    case kBlendZero:
        return GL_ZERO;
    case kBlendSrcAlpha:
        return GL_SRC_ALPHA;
    case kBlendInvSrcAlpha:
        return GL_ONE_MINUS_SRC_ALPHA;
    default:
        return GL_ONE;
    }
}

GfxSurfaceRef makeSurface(GfxSurfaceKind kind, int width, int height) {
    auto surface = std::make_shared<GfxSurface>();
    surface->kind = kind;
    surface->width = width;
    surface->height = height;
    return surface;
}

// Sorts surfaces into the two roles: setRenderTarget accepts what passes here,
// setDepthStencilSurface what does not.
bool isColour(const GfxSurface& s) {
    return s.kind == GfxSurfaceKind::BackBufferColor || s.kind == GfxSurfaceKind::TextureLevel;
}

GLuint makeSampler(bool mipmapped, bool clamp) {
    GLuint sampler = 0;
    glGenSamplers(1, &sampler);
    glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, mipmapped ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    const GLint wrap = clamp ? GL_CLAMP_TO_EDGE : GL_REPEAT;
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, wrap);
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, wrap);
    // Capping the level of detail at 0 keeps sampling on the base level even when the bound
    // texture has smaller levels.
    if (!mipmapped)
        glSamplerParameterf(sampler, GL_TEXTURE_MAX_LOD, 0.0f);
    return sampler;
}

// Binds the framebuffer for the current render target and depth surface.
void bindTargets(GfxDevice& device) {
    const GfxSurface& colour = *device.renderTarget;
    if (colour.kind == GfxSurfaceKind::BackBufferColor) {
        // Name 0 is the default framebuffer, which brings its own depth-stencil buffer, so
        // device.depthStencil is not consulted on this path.
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    } else {
        // One framebuffer object serves every texture target. It is made on first need, and its
        // attachments are replaced at each rebind.
        if (device.framebuffer == 0)
            glGenFramebuffers(1, &device.framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, device.framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                               textureGlName(*colour.texture), 0);
        // Zero stays in place when there is no depth surface or it is the back buffer's; attaching
        // renderbuffer 0 below then detaches whatever an earlier pass left on the shared object.
        GLuint depth = 0;
        if (device.depthStencil && device.depthStencil->kind == GfxSurfaceKind::DepthStencil) {
            GfxSurface& surface = *device.depthStencil;
            // Storage is allocated the first time the surface is used with a texture target, at
            // the size the surface has then. Later binds reuse it.
            if (surface.renderbuffer == 0) {
                glGenRenderbuffers(1, &surface.renderbuffer);
                glBindRenderbuffer(GL_RENDERBUFFER, surface.renderbuffer);
                glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, surface.width, surface.height);
                glBindRenderbuffer(GL_RENDERBUFFER, 0);
            }
            depth = surface.renderbuffer;
        }
        // The back buffer's depth cannot join a framebuffer object; such a pass has no depth buffer.
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);
    }
    device.targetsDirty = false;
}

// The viewport rectangle in GL's bottom-left window coordinates.
void glRect(const GfxDevice& device, GLint rect[4]) {
    // Flips y, because the record counts from the top and GL from the bottom. On a target 600
    // high, a viewport with y 100 and height 200 gets 600 - 100 - 200 = 300 as its GL bottom edge.
    // clear and applyDeviceState share this, so the cleared area and the drawn area agree.
    const GfxViewport& v = device.viewport;
    rect[0] = v.x;
    rect[1] = device.renderTarget->height - v.y - v.height;
    rect[2] = v.width;
    rect[3] = v.height;
}

} // namespace

// Runs when the last reference goes, which may be well after the surface stopped being the target.
// The GL context has to be current at that moment if a renderbuffer was made.
GfxSurface::~GfxSurface() {
    if (renderbuffer != 0)
        glDeleteRenderbuffers(1, &renderbuffer);
}

HRESULT loadDevice(GfxDevice& device, int backBufferWidth, int backBufferHeight) {
    // Releasing first lets the same record be loaded again without leaking GL objects. It also
    // means that a failed load leaves no earlier device behind.
    unloadDevice(device);
    if (backBufferWidth <= 0 || backBufferHeight <= 0)
        return E_INVALIDARG;
    // Without a current context epoxy reports version 0.
    if (epoxy_gl_version() < 33)
        return E_FAIL;
    // Clip control makes clip-space z run from 0 to 1 instead of GL's default -1 to 1. The outcome
    // is passed to setClipControlActive in both cases, before the fixed-function program is built.
    const bool clipControl = epoxy_gl_version() >= 45 || epoxy_has_gl_extension("GL_ARB_clip_control");
    if (clipControl)
        glClipControl(GL_LOWER_LEFT, GL_ZERO_TO_ONE);
    setClipControlActive(clipControl);
    if (!buildFixedFunctionProgram(device))
        return E_FAIL;
    device.samplerLinearWrap = makeSampler(true, false);
    device.samplerLinearClamp = makeSampler(false, true);
    device.backBufferWidth = backBufferWidth;
    device.backBufferHeight = backBufferHeight;
    device.backBufferColor = makeSurface(GfxSurfaceKind::BackBufferColor, backBufferWidth, backBufferHeight);
    device.backBufferDepth = makeSurface(GfxSurfaceKind::BackBufferDepth, backBufferWidth, backBufferHeight);
    device.renderTarget = device.backBufferColor;
    device.depthStencil = device.backBufferDepth;
    device.viewport = GfxViewport{0, 0, backBufferWidth, backBufferHeight, 0.0f, 1.0f};
    device.targetsDirty = true;
    // Set last, so each early return above leaves it false and the calls that test it refuse to
    // work.
    device.loaded = true;
    return S_OK;
}

void unloadDevice(GfxDevice& device) {
    if (device.fixedProgram != 0)
        glDeleteProgram(device.fixedProgram);
    if (device.framebuffer != 0)
        glDeleteFramebuffers(1, &device.framebuffer);
    if (device.samplerLinearWrap != 0)
        glDeleteSamplers(1, &device.samplerLinearWrap);
    if (device.samplerLinearClamp != 0)
        glDeleteSamplers(1, &device.samplerLinearClamp);
    // Assigning a fresh record drops the surface and texture references and zeroes the GL names,
    // so a second unload finds nothing to delete. The deletions above must come first, as the
    // names are lost here.
    device = GfxDevice{};
}

void resizeBackBuffer(GfxDevice& device, int width, int height) {
    // A size such as 0 x 0 is ignored, and the previous size stays in force.
    if (!device.loaded || width <= 0 || height <= 0)
        return;
    device.backBufferWidth = width;
    device.backBufferHeight = height;
    // The two surface objects are changed in place rather than replaced. References that callers
    // already hold see the new size, and the pointer comparison below still recognises the back
    // buffer.
    device.backBufferColor->width = device.backBufferDepth->width = width;
    device.backBufferColor->height = device.backBufferDepth->height = height;
    // While a texture is the target, its viewport is left alone; setRenderTarget sets a full
    // viewport when the back buffer is selected again.
    if (device.renderTarget == device.backBufferColor) {
        device.viewport = GfxViewport{0, 0, width, height, 0.0f, 1.0f};
    }
}

HRESULT getViewport(const GfxDevice& device, GfxViewport& out) {
    if (!device.loaded)
        return E_FAIL;
    out = device.viewport;
    return S_OK;
}

HRESULT setViewport(GfxDevice& device, const GfxViewport& viewport) {
    // Zero width or height is accepted. Negative sizes are refused because glViewport and
    // glScissor raise an error for them.
    if (!device.loaded || viewport.width < 0 || viewport.height < 0)
        return E_INVALIDARG;
    device.viewport = viewport;
    return S_OK;
}

HRESULT clear(GfxDevice& device, std::uint32_t flags, std::uint32_t colour, float depth,
              std::uint32_t stencil) {
    if (!device.loaded)
        return E_FAIL;
    if (device.targetsDirty)
        bindTargets(device);
    GLint rect[4];
    glRect(device, rect);
    // glClear ignores the viewport but obeys the scissor box, so the scissor is what confines the
    // clear to the viewport's rectangle.
    glEnable(GL_SCISSOR_TEST);
    glScissor(rect[0], rect[1], rect[2], rect[3]);
    GLbitfield mask = 0;
    if (flags & kClearTarget) {
        // glClear also obeys the write masks, so each buffer's mask is opened before it is
        // cleared. Otherwise a pass that had turned writes off would make the clear do nothing.
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        // Unpacks 0xAARRGGBB into GL's red, green, blue, alpha order. For 0x80FF4000 that gives
        // red 255/255 = 1.0, green 64/255 = 0.25, blue 0 and alpha 128/255 = 0.5.
        glClearColor(static_cast<float>((colour >> 16) & 0xFF) / 255.0f,
                     static_cast<float>((colour >> 8) & 0xFF) / 255.0f,
                     static_cast<float>(colour & 0xFF) / 255.0f,
                     static_cast<float>((colour >> 24) & 0xFF) / 255.0f);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if (flags & kClearZBuffer) {
        glDepthMask(GL_TRUE);
        glClearDepth(depth);
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if (flags & kClearStencil) {
        glStencilMask(0xFF);
        glClearStencil(static_cast<GLint>(stencil));
        mask |= GL_STENCIL_BUFFER_BIT;
    }
    if (mask != 0)
        glClear(mask);
    glDisable(GL_SCISSOR_TEST);
    // The depth clear may have forced depth writes on, so the mask goes back to what the
    // ZWriteEnable state asks for.
    glDepthMask(device.states.zWrite ? GL_TRUE : GL_FALSE);
    return S_OK;
}

// The scene flag only enforces pairing: a second begin without an end fails, and no GL call is
// made.
HRESULT beginScene(GfxDevice& device) {
    if (!device.loaded || device.inScene)
        return E_FAIL;
    device.inScene = true;
    return S_OK;
}

HRESULT endScene(GfxDevice& device) {
    if (!device.inScene)
        return E_FAIL;
    device.inScene = false;
    return S_OK;
}

HRESULT getRenderTarget(GfxDevice& device, GfxSurfaceRef& out) {
    out = device.renderTarget;
    return out ? S_OK : E_FAIL;
}

HRESULT setRenderTarget(GfxDevice& device, const GfxSurfaceRef& surface) {
    if (!device.loaded || !surface || !isColour(*surface))
        return E_INVALIDARG;
    device.renderTarget = surface;
    // Selecting a target discards the previous viewport, so a caller that wants a smaller one must
    // call setViewport after this, not before.
    device.viewport = GfxViewport{0, 0, surface->width, surface->height, 0.0f, 1.0f};
    device.targetsDirty = true;
    return S_OK;
}

HRESULT getDepthStencilSurface(GfxDevice& device, GfxSurfaceRef& out) {
    out = device.depthStencil;
    return out ? S_OK : E_FAIL;
}

HRESULT setDepthStencilSurface(GfxDevice& device, const GfxSurfaceRef& surface) {
    // A null surface is valid here and means drawing to a texture without depth.
    if (!device.loaded || (surface && isColour(*surface)))
        return E_INVALIDARG;
    device.depthStencil = surface;
    device.targetsDirty = true;
    return S_OK;
}

GfxSurfaceRef getTextureSurface(const GfxTextureRef& texture, int level) {
    if (!texture || !texture->renderTarget || level != 0)
        return nullptr;
    // Each call makes a new surface object, so two surfaces of the same texture do not compare
    // equal as references. The stored texture is what bindTargets attaches.
    GfxSurfaceRef surface = makeSurface(GfxSurfaceKind::TextureLevel, texture->width, texture->height);
    surface->texture = texture;
    return surface;
}

GfxSurfaceRef createDepthStencilSurface(int width, int height) {
    if (width <= 0 || height <= 0)
        return nullptr;
    return makeSurface(GfxSurfaceKind::DepthStencil, width, height);
}

// Only the record changes; GL follows at the next applyDeviceState. Boolean states take any
// non-zero value as on and read back as 1.
HRESULT setRenderState(GfxDevice& device, GfxRenderState state, std::uint32_t value) {
    GfxRenderStates& s = device.states;
    switch (state) {
    case GfxRenderState::CullMode:
        s.cullMode = value;
        break;
    case GfxRenderState::AlphaBlendEnable:
        s.alphaBlend = value != 0;
        break;
    case GfxRenderState::SrcBlend:
        s.srcBlend = value;
        break;
    case GfxRenderState::DestBlend:
        s.destBlend = value;
        break;
    case GfxRenderState::ZEnable:
        s.zEnable = value != 0;
        break;
    case GfxRenderState::ZWriteEnable:
        s.zWrite = value != 0;
        break;
    case GfxRenderState::Lighting:
        s.lighting = value != 0;
        break;
    case GfxRenderState::VertexBlend:
        // Three weights blend four matrices, which is all that device.world holds, so a larger
        // value is refused and the old one kept.
        if (value > 3)
            return E_INVALIDARG;
        s.vertexBlend = value;
        break;
    }
    return S_OK;
}

std::uint32_t getRenderState(const GfxDevice& device, GfxRenderState state) {
    const GfxRenderStates& s = device.states;
    switch (state) {
    case GfxRenderState::CullMode:
        return s.cullMode;
    case GfxRenderState::AlphaBlendEnable:
        return s.alphaBlend ? 1 : 0;
    case GfxRenderState::SrcBlend:
        return s.srcBlend;
    case GfxRenderState::DestBlend:
        return s.destBlend;
    case GfxRenderState::ZEnable:
        return s.zEnable ? 1 : 0;
    case GfxRenderState::ZWriteEnable:
        return s.zWrite ? 1 : 0;
    case GfxRenderState::Lighting:
        return s.lighting ? 1 : 0;
    case GfxRenderState::VertexBlend:
        return s.vertexBlend;
    }
    return 0;
}

HRESULT setTransform(GfxDevice& device, GfxTransform which, const Mat4& matrix) {
    switch (which) {
    case GfxTransform::View:
        device.view = matrix;
        break;
    case GfxTransform::Projection:
        device.projection = matrix;
        break;
    default:
        // View and Projection take enum values 0 and 1, so subtracting 2 gives the array index:
        // World0 becomes 0 and World3, with value 5, becomes 3.
        device.world[static_cast<int>(which) - 2] = matrix;
        break;
    }
    return S_OK;
}

HRESULT setMaterial(GfxDevice& device, const GfxMaterial& material) {
    device.material = material;
    return S_OK;
}

HRESULT setTexture(GfxDevice& device, int stage, const GfxTextureRef& texture) {
    if (stage != 0)
        return E_INVALIDARG;
    device.stage0Texture = texture;
    return S_OK;
}

void applyDeviceState(GfxDevice& device) {
    if (device.targetsDirty)
        bindTargets(device);
    GLint rect[4];
    glRect(device, rect);
    glViewport(rect[0], rect[1], rect[2], rect[3]);
    glDepthRange(device.viewport.minZ, device.viewport.maxZ);
    const GfxRenderStates& s = device.states;
    // Windings are judged on screen; GL sees the same picture as the system does, so a triangle
    // that is clockwise on screen is clockwise for GL too.
    if (s.cullMode == kCullNone) {
        glDisable(GL_CULL_FACE);
    } else {
        glEnable(GL_CULL_FACE);
        glFrontFace(GL_CCW);
        // With counter-clockwise triangles declared as front faces, dropping that winding means
        // culling GL_FRONT. Clockwise ones are then the back faces.
        glCullFace(s.cullMode == kCullCounterClockwise ? GL_FRONT : GL_BACK);
    }
    // Float render targets (the shadow map) take no blending: blending z / w with its own alpha
    // would corrupt the stored depth, and classic hardware skips blending for such targets.
    const bool floatTarget = device.renderTarget->kind == GfxSurfaceKind::TextureLevel &&
                             device.renderTarget->texture->format == GfxTextureFormat::R32F;
    if (s.alphaBlend && !floatTarget) {
        glEnable(GL_BLEND);
        glBlendFunc(glBlendFactor(s.srcBlend), glBlendFactor(s.destBlend));
    } else {
        glDisable(GL_BLEND);
    }
    if (s.zEnable) {
        glEnable(GL_DEPTH_TEST);
        // Equal depth passes, so a later pass over the same geometry can draw on top of an earlier
        // one.
        glDepthFunc(GL_LEQUAL);
    } else {
        glDisable(GL_DEPTH_TEST);
    }
    // GL writes depth only while the depth test is enabled, so with zEnable off this mask has no
    // effect even if zWrite is on.
    glDepthMask(s.zWrite ? GL_TRUE : GL_FALSE);
    // No render state covers the colour mask, scissor or stencil test, so they are put back to
    // fixed values in case an earlier pass changed them.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_STENCIL_TEST);
}

} // namespace tessivo

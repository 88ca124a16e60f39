#pragma once
// The drawing device over the current OpenGL context: viewport, clears, scenes, render target and
// depth surface switching, render states, transforms, material and texture stage 0.
//
// Orientation: the system's row 0 is the top of the picture. Every pass draws in plain GL
// orientation (the default framebuffer holds the picture bottom-up, as glReadPixels expects); the
// viewport's y is turned into GL's bottom-left origin here and nowhere else. Render-target textures
// therefore hold their picture bottom-up, and shaders that sample them flip v.
#include "platform/gfx/result.h"
#include "platform/gfx/texture.h"
#include "common/math/math3d.h"

#include <epoxy/gl.h>

#include <cstdint>
#include <memory>

namespace tessivo {

// What a surface is.
enum class GfxSurfaceKind {
    BackBufferColor, // the default framebuffer's colour buffer
    BackBufferDepth, // the default framebuffer's depth-stencil buffer
    TextureLevel,    // level 0 of a render-target texture
    DepthStencil,    // a depth-stencil surface of our own (24-bit depth, 8-bit stencil)
};

// A colour or depth-stencil surface that can be made the device's target.
struct GfxSurface {
    GfxSurfaceKind kind = GfxSurfaceKind::BackBufferColor;
    int width = 0;
    int height = 0;
    GfxTextureRef texture;   // TextureLevel: the texture drawn into
    GLuint renderbuffer = 0; // DepthStencil: made on first use

    GfxSurface() = default;
    GfxSurface(const GfxSurface&) = delete;
    GfxSurface& operator=(const GfxSurface&) = delete;
    ~GfxSurface();
};

// A counted reference to a surface.
using GfxSurfaceRef = std::shared_ptr<GfxSurface>;

// A viewport in pixels of the current render target, y counted from the top.
struct GfxViewport {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    float minZ = 0.0f;
    float maxZ = 1.0f;
};

// Device render states (the values are the classic ones).
enum class GfxRenderState {
    CullMode,         // kCullNone, kCullClockwise, kCullCounterClockwise (default)
    AlphaBlendEnable, // 0 (default) or 1
    SrcBlend,         // a kBlend value; default kBlendOne
    DestBlend,        // a kBlend value; default kBlendZero
    ZEnable,          // 0 or 1 (default)
    ZWriteEnable,     // 0 or 1 (default)
    Lighting,         // 0 or 1 (default); the fixed-function path always uses the vertex colour
    VertexBlend,      // 0 = world matrix 0 only; 1..3 weights blend 2..4 world matrices
};

// Cull modes (triangles whose on-screen winding is the named one are dropped).
inline constexpr std::uint32_t kCullNone = 1;
inline constexpr std::uint32_t kCullClockwise = 2;
inline constexpr std::uint32_t kCullCounterClockwise = 3;
// Blend factors.
inline constexpr std::uint32_t kBlendZero = 1;
inline constexpr std::uint32_t kBlendOne = 2;
inline constexpr std::uint32_t kBlendSrcAlpha = 5;
inline constexpr std::uint32_t kBlendInvSrcAlpha = 6;
// Clear flags.
inline constexpr std::uint32_t kClearTarget = 1;
inline constexpr std::uint32_t kClearZBuffer = 2;
inline constexpr std::uint32_t kClearStencil = 4;

// Transforms of the fixed-function path.
enum class GfxTransform { View, Projection, World0, World1, World2, World3 };

// World matrix i (0..3) as a transform name.
constexpr GfxTransform gfxWorldMatrix(int i) {
    return static_cast<GfxTransform>(2 + i);
}

// A device material (kept; lighting is not computed, so drawing uses the vertex colour).
struct GfxMaterial {
    Vec4 diffuse, ambient, specular, emissive; // red, green, blue, alpha
    float power = 0.0f;
};

// The render states of a device with their classic defaults.
struct GfxRenderStates {
    std::uint32_t cullMode = kCullCounterClockwise;
    bool alphaBlend = false;
    std::uint32_t srcBlend = kBlendOne;
    std::uint32_t destBlend = kBlendZero;
    bool zEnable = true;
    bool zWrite = true;
    bool lighting = true;
    std::uint32_t vertexBlend = 0;
};

// The device record. Made by loadDevice on the GL thread with the context current.
struct GfxDevice {
    bool loaded = false;
    bool inScene = false;
    int backBufferWidth = 0;
    int backBufferHeight = 0;
    GfxViewport viewport;
    GfxSurfaceRef backBufferColor;
    GfxSurfaceRef backBufferDepth;
    GfxSurfaceRef renderTarget; // current render target 0
    GfxSurfaceRef depthStencil; // current depth-stencil surface (may be null)
    bool targetsDirty = true;   // the GL framebuffer must be rebound before the next clear or draw
    GLuint framebuffer = 0;     // our framebuffer object for texture targets
    GfxRenderStates states;
    Mat4 world[4];
    Mat4 view;
    Mat4 projection;
    GfxMaterial material;
    GfxTextureRef stage0Texture;
    bool effectPassActive = false; // an effect pass's program draws instead of the fixed path
    GLuint fixedProgram = 0;
    GLint fixedWorldLocation = -1;
    GLint fixedViewLocation = -1;
    GLint fixedProjectionLocation = -1;
    GLint fixedBlendCountLocation = -1;
    GLint fixedUseTextureLocation = -1;
    GLint fixedTextureLocation = -1;
    GLuint samplerLinearWrap = 0;  // linear, mipmapped, wrapping
    GLuint samplerLinearClamp = 0; // linear, level 0 only, clamped
};

// Makes the device for the current context and a back buffer of the given size; fails when there
// is no usable context or the fixed-function program does not build. unloadDevice releases it.
GfxResult loadDevice(GfxDevice& device, int backBufferWidth, int backBufferHeight);

// Releases the device's GL objects and references (context still current).
void unloadDevice(GfxDevice& device);

// Tells the device the back buffer's new size; when the back buffer is the target, the viewport
// becomes the whole back buffer.
void resizeBackBuffer(GfxDevice& device, int width, int height);

// Reads the viewport. Fails when the device is not loaded.
GfxResult getViewport(const GfxDevice& device, GfxViewport& out);

// Sets the viewport (clipped to nothing; the caller keeps it inside the target).
GfxResult setViewport(GfxDevice& device, const GfxViewport& viewport);

// Clears the viewport's rectangle of the current targets: flags from kClear*, colour 0xAARRGGBB.
GfxResult clear(GfxDevice& device, std::uint32_t flags, std::uint32_t colour, float depth,
                std::uint32_t stencil);

// Begins a scene; fails when the device is not loaded or a scene is already open.
GfxResult beginScene(GfxDevice& device);

// Ends the open scene; fails when none is open.
GfxResult endScene(GfxDevice& device);

// The current render target 0 (a new reference in out).
GfxResult getRenderTarget(GfxDevice& device, GfxSurfaceRef& out);

// Makes a colour surface render target 0 and the viewport its whole size. Fails for null or
// depth surfaces.
GfxResult setRenderTarget(GfxDevice& device, const GfxSurfaceRef& surface);

// The current depth-stencil surface; fails (out null) when there is none.
GfxResult getDepthStencilSurface(GfxDevice& device, GfxSurfaceRef& out);

// Makes a depth surface (or none) the depth-stencil surface. Fails for colour surfaces.
GfxResult setDepthStencilSurface(GfxDevice& device, const GfxSurfaceRef& surface);

// The surface of level 0 of a render-target texture; null for other textures or levels.
GfxSurfaceRef getTextureSurface(const GfxTextureRef& texture, int level);

// A new width x height depth-stencil surface; null for a non-positive size.
GfxSurfaceRef createDepthStencilSurface(int width, int height);

// Sets one render state.
GfxResult setRenderState(GfxDevice& device, GfxRenderState state, std::uint32_t value);

// Reads one render state.
std::uint32_t getRenderState(const GfxDevice& device, GfxRenderState state);

// Sets a fixed-function transform.
GfxResult setTransform(GfxDevice& device, GfxTransform which, const Mat4& matrix);

// Sets the device material.
GfxResult setMaterial(GfxDevice& device, const GfxMaterial& material);

// Sets the texture of stage 0 (only stage 0 exists); null for none. The device keeps a reference.
GfxResult setTexture(GfxDevice& device, int stage, const GfxTextureRef& texture);

// Binds the current targets and applies viewport and render states to GL. Draw paths call it
// before every draw, so a pass that changed GL state gets the device's state back.
void applyDeviceState(GfxDevice& device);

} // namespace tessivo

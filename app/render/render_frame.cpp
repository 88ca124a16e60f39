/*
 * Draws one frame by the chosen render method, falling back to the plain path when the shadow
 * resources are incomplete. The plain path sets device transforms and states and lets the figures
 * draw themselves; the shadowed path first draws them from the light into the shadow map, then
 * from the camera with that map bound to the effect. Both camera paths clear, draw the background
 * and put the figures on top, using the projection that matches the picture's rectangle. The
 * shadow pass borrows the device's target and depth surface and puts them back before the scene
 * pass.
 */
#include "app/render/render_frame.h"

#include "app/render/render_constants.h"

namespace tessivo {
namespace {

void clearPass(GfxDevice& device) {
    clear(device, kClearTarget | kClearZBuffer, kRenderClearColour, kRenderClearDepth, 0);
}

// Camera and rectangle fall back separately, each when its width is 0, so a known camera can be
// combined with a picture that fills the viewport. The sizes come from the device's current
// viewport, so the result depends on when this is called.
Mat4 currentCameraProjection(GfxDevice& device, const FrameResources& resources) {
    GfxViewport viewport;
    getViewport(device, viewport);
    const PictureCamera camera = resources.camera.width > 0
                                     ? resources.camera
                                     : defaultPictureCamera(viewport.width, viewport.height);
    const PictureRect rect = resources.pictureRect.width > 0
                                 ? resources.pictureRect
                                 : PictureRect{0, 0, viewport.width, viewport.height};
    return pictureProjection(camera, rect, static_cast<float>(viewport.width),
                             static_cast<float>(viewport.height));
}

void renderPlain(GfxDevice& device, const FrameResources& resources, std::span<const FigureDrawer> figures) {
    clearPass(device);
    // A scene that did not begin must not be ended, so this leaves before endScene; the target is
    // then merely cleared.
    if (gfxFailed(beginScene(device)))
        return;
    drawBackground(resources);
    // The figures' transforms and states follow the background, so that whatever the sprite sets
    // while drawing does not decide how figures are drawn.
    setTransform(device, GfxTransform::View, cameraView());
    setTransform(device, GfxTransform::Projection, currentCameraProjection(device, resources));
    setRenderState(device, GfxRenderState::CullMode, kCullNone);
    setRenderState(device, GfxRenderState::AlphaBlendEnable, 1);
    setRenderState(device, GfxRenderState::SrcBlend, kBlendSrcAlpha);
    setRenderState(device, GfxRenderState::DestBlend, kBlendInvSrcAlpha);
    setRenderState(device, GfxRenderState::ZEnable, 1);
    setRenderState(device, GfxRenderState::Lighting, 0);
    for (const FigureDrawer& figure : figures) {
        if (figure.drawPlain)
            figure.drawPlain(device);
    }
    endScene(device);
}

// Dereferences the effect and the shadow targets unchecked; renderFrame calls it only after
// testing them.
void renderShadowed(GfxDevice& device, const RenderSettings& settings, const FrameResources& resources,
                    std::span<const FigureDrawer> figures) {
    GfxEffect& effect = *resources.figureEffect;
    const ShadowTargets& shadow = *resources.shadowTargets;
    const Mat4 shadowView = lightView(settings);
    const Mat4 shadowProjection = lightProjection();

    GfxSurfaceRef keptTarget;
    getRenderTarget(device, keptTarget);
    GfxSurfaceRef keptDepth;
    // The depth surface is swapped only if the current one could be fetched, as there would
    // otherwise be nothing to put back.
    const bool depthKept = !gfxFailed(getDepthStencilSurface(device, keptDepth));
    setRenderTarget(device, getTextureSurface(shadow.shadowMap, 0));
    if (depthKept)
        setDepthStencilSurface(device, shadow.shadowDepth);
    effect.setTechnique("RenderShadow");
    clearPass(device);
    // A failed begin skips only the drawing; the code below still restores the caller's surfaces.
    if (!gfxFailed(beginScene(device))) {
        drawScenePass(device, effect, shadowView, shadowProjection, figures);
        endScene(device);
    }
    if (depthKept)
        setDepthStencilSurface(device, keptDepth);
    setRenderTarget(device, keptTarget);

    // Computed once the caller's target is back, because it reads the viewport that the scene pass
    // draws to.
    const Mat4 projection = currentCameraProjection(device, resources);
    setRenderState(device, GfxRenderState::CullMode, kCullNone);
    setRenderState(device, GfxRenderState::ZEnable, 1);
    setRenderState(device, GfxRenderState::Lighting, 0);
    effect.setTexture("g_txShadow", shadow.shadowMap);
    // View comes first in the product, as vectors are rows here. It is the same pair of matrices
    // the shadow pass drew with, so a point looks up the place in the map where the light saw it.
    effect.setMatrix("g_mShadowViewProjection", matrixMultiply(shadowView, shadowProjection));
    effect.setVectorArray("g_Offset", offsetTable.data(), static_cast<int>(offsetTable.size()));
    effect.setVector("g_LightPos", Vec4{settings.lightPosition.x, settings.lightPosition.y,
                                        settings.lightPosition.z, 0.0f});
    effect.setTechnique("RenderScene");
    clearPass(device);
    if (!gfxFailed(beginScene(device))) {
        drawBackground(resources);
        // Overwrites the light's g_mView and g_mProj from the shadow pass with the camera's.
        drawScenePass(device, effect, cameraView(), projection, figures);
        endScene(device);
    }
    // The next shadow pass renders into this map, so the effect does not keep it bound as a
    // texture.
    effect.setTexture("g_txShadow", nullptr);
}

void renderBackgroundOnly(GfxDevice& device, const FrameResources& resources) {
    clearPass(device);
    if (gfxFailed(beginScene(device)))
        return;
    drawBackground(resources);
    endScene(device);
}

} // namespace

// Needs an open scene: the callers here run it between beginScene and endScene, before any figure.
void drawBackground(const FrameResources& resources) {
    if (resources.sprite == nullptr || !resources.backgroundTexture)
        return;
    if (gfxFailed(spriteBegin(*resources.sprite, 0)))
        return;
    spriteDraw(*resources.sprite, *resources.backgroundTexture, Vec3{0.0f, 0.0f, 1.0f}, 0xFFFFFFFFu);
    spriteEnd(*resources.sprite);
}

void drawScenePass(GfxDevice& device, GfxEffect& effect, const Mat4& view, const Mat4& projection,
                   std::span<const FigureDrawer> figures) {
    effect.setMatrix("g_mView", view);
    effect.setMatrix("g_mProj", projection);
    for (const FigureDrawer& figure : figures) {
        if (figure.drawWithEffect)
            figure.drawWithEffect(device, effect);
    }
}

void renderFrame(GfxDevice& device, const RenderSettings& settings, const FrameResources& resources,
                 std::span<const FigureDrawer> figures) {
    switch (settings.renderMethod) {
    case kRenderMethodPlain:
        renderPlain(device, resources, figures);
        break;
    case kRenderMethodShadowed: {
        // Tests the pointers before the handles behind them; one missing piece is enough to choose
        // the plain path.
        const bool shadowReady = resources.figureEffect != nullptr && resources.shadowTargets != nullptr &&
                                 resources.shadowTargets->shadowMap && resources.shadowTargets->shadowDepth;
        if (shadowReady) {
            renderShadowed(device, settings, resources, figures);
        } else {
            renderPlain(device, resources, figures);
        }
        break;
    }
    // Any other number, such as 2 or -1, lands here and leaves the figures out.
    default:
        renderBackgroundOnly(device, resources);
        break;
    }
}

} // namespace tessivo

#pragma once
// Frame rendering: the camera background and the listed figures, plainly (method 0), with a
// shadow pass and a scene pass through the figure effect (method 1), or the background alone.
#include "app/render/picture_view.h"
#include "app/render/render_settings.h"
#include "app/render/shadow_targets.h"
#include "platform/gfx/device.h"
#include "platform/gfx/effect.h"
#include "platform/gfx/sprite.h"
#include "platform/gfx/texture.h"
#include "common/math/math3d.h"

#include <functional>
#include <span>

namespace tessivo {

// One figure of the frame's draw list, as two draw operations supplied by the figure code.
struct FigureDrawer {
    // Draws the figure through the fixed-function path (device transforms already set).
    std::function<void(GfxDevice&)> drawPlain;
    // Draws the figure with the figure effect (technique and per-pass parameters already set).
    std::function<void(GfxDevice&, GfxEffect&)> drawWithEffect;
};

// What a frame draws with; every pointer may be null (that part is then not drawn).
struct FrameResources {
    GfxSprite* sprite = nullptr;
    GfxEffect* figureEffect = nullptr;
    const ShadowTargets* shadowTargets = nullptr;
    GfxTextureRef backgroundTexture;
    // The camera of the background picture and where the picture stands on the viewport; a size
    // of 0 means the default camera of a picture filling the viewport.
    PictureCamera camera;
    PictureRect pictureRect;
};

// Draws the whole background texture unscaled at the top-left of the current target with the
// sprite. Does nothing without a sprite or texture.
void drawBackground(const FrameResources& resources);

// Sets g_mView and g_mProj and lets every figure, in order, draw itself with the effect.
void drawScenePass(GfxDevice& device, GfxEffect& effect, const Mat4& view, const Mat4& projection,
                   std::span<const FigureDrawer> figures);

// Renders one frame by settings.renderMethod. Method 1 without a figure effect or shadow targets
// draws as method 0. The device's render target and depth surface are the same afterwards.
void renderFrame(GfxDevice& device, const RenderSettings& settings, const FrameResources& resources,
                 std::span<const FigureDrawer> figures);

} // namespace tessivo

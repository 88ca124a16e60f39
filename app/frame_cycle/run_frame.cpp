#include "app/frame_cycle/background.h"
#include "app/frame_cycle/frame_cycle.h"
#include "app/lifecycle/drawing_objects.h"
#include "app/lifecycle/session_camera.h"
#include "app/render/render_frame.h"
#include "platform/gfx/texture.h"
#include "script/scene_settings.h"
#include "script/script_host.h"
#include "script/timer_commands.h"
#include "tracking/tracking_context.h"

#include <lua.hpp>

namespace tessivo {
namespace {

FrameCamera published;

// The background texture for this frame: the flipped picture as 32-bit blue, green, red, unused.
GfxTextureRef makeBackgroundTexture(const cv::Mat& background, int width, int height) {
    // One level: only level 0 is ever filled and the sprite draws it unscaled.
    GfxTextureRef texture = createTexture(width, height, false);
    GfxLockedRect locked;
    if (texture && !gfxFailed(lockTexture(*texture, locked))) {
        fillBgrx(background, width, height, locked.bits, static_cast<std::size_t>(locked.pitch));
        unlockTexture(*texture);
    }
    return texture;
}

} // namespace

const FrameCamera& frameCamera() {
    return published;
}

int runFrame(lua_State* state, Device&, int, int, float focalLength, float elapsedSeconds) {
    published.focalLength = focalLength;
    GfxDevice* device = sessionGfxDevice();
    GfxViewport viewport;
    if (!device || gfxFailed(getViewport(*device, viewport)) || viewport.width <= 0 || viewport.height <= 0) {
        return -1;
    }
    published.viewportWidth = static_cast<float>(viewport.width);
    published.viewportHeight = static_cast<float>(viewport.height);

    GfxTextureRef backgroundTexture;
    if (const std::optional<CameraPicture> picture = grabSessionFrame()) {
        const cv::Mat cameraFrame = wrapCameraFrame(picture->pixels, picture->width, picture->height);
        cv::Mat work = makeWorkImage(cameraFrame, viewport.width, viewport.height);
        cv::Mat background = makeBackgroundPicture(work);
        backgroundTexture = makeBackgroundTexture(background, viewport.width, viewport.height);
        if (trackMarkers(work) == TrackingOutcome::detectionError) {
            // Outside any protected call on purpose: the process ends through Lua's panic path.
            luaL_error(state, "marker detection error");
        }
    }
    // The draw list is emptied here before main once figures are linked in.
    const int code = callMain(state, elapsedSeconds);
    runIntervalTimer(state, elapsedSeconds);
    advanceSessionCamera(elapsedSeconds);

    FrameResources resources;
    resources.sprite = sessionSprite();
    resources.figureEffect = sessionFigureEffect();
    resources.shadowTargets = sessionShadowTargets();
    resources.backgroundTexture = backgroundTexture;
    resources.focalLength = focalLength;
    renderFrame(*device, renderSettings, resources, {});
    freeDetectionTable(trackingContext().detection);
    return code;
}

} // namespace tessivo

#include "app/frame_cycle/background.h"
#include "app/frame_cycle/frame_cycle.h"
#include "app/frame_cycle/frame_timing.h"
#include "app/lifecycle/drawing_objects.h"
#include "app/lifecycle/session_camera.h"
#include "app/render/render_frame.h"
#include "figure/camera_model.h"
#include "figure/figure_drawing.h"
#include "figure/figure_list.h"
#include "platform/gfx/texture.h"
#include "script/scene_settings.h"
#include "script/script_host.h"
#include "script/timer_commands.h"
#include "tracking/tracking_context.h"

#include <epoxy/gl.h>
#include <lua.hpp>

#include <vector>

namespace tessivo {
namespace {

// The background texture for this frame: the session's streamed texture refilled from the work
// image's rows as they are (bottom-up), packed in the texture's own layout so the upload is a plain
// copy; the sprite turns them upright as it draws. pixels is kept from frame to frame.
GfxTextureRef fillBackgroundTexture(const cv::Mat& work, cv::Mat& pixels) {
    GfxTextureRef texture = sessionBackgroundTexture(work.cols, work.rows);
    if (!texture)
        return texture;
    packBackgroundPixels(work, pixels);
    if (gfxFailed(updateStreamedTexture(*texture, pixels.data, pixels.step[0], true)))
        texture.reset();
    return texture;
}

// One drawer per draw-list entry, in list order: a figure bound twice is drawn twice.
std::vector<FigureDrawer> listedFigureDrawers() {
    std::vector<FigureDrawer> drawers;
    for (Figure* figure : listedFigures()) {
        FigureDrawer drawer;
        drawer.drawPlain = [figure](GfxDevice& device) { drawPlain(*figure, device); };
        drawer.drawWithEffect = [figure](GfxDevice& device, GfxEffect& effect) {
            drawWithEffect(*figure, device, effect);
        };
        drawers.push_back(std::move(drawer));
    }
    return drawers;
}

} // namespace

int runFrame(lua_State* state, Device&, int, int, float focalLength, float elapsedSeconds) {
    FrameTimer timer = startFrameTimer();
    cameraModel.focalLength = focalLength;
    GfxDevice* device = sessionGfxDevice();
    GfxViewport viewport;
    if (!device || gfxFailed(getViewport(*device, viewport)) || viewport.width <= 0 || viewport.height <= 0) {
        return -1;
    }
    cameraModel.viewportWidth = static_cast<float>(viewport.width);
    cameraModel.viewportHeight = static_cast<float>(viewport.height);

    GfxTextureRef backgroundTexture;
    const std::optional<CameraPicture> picture = grabSessionFrame();
    markPhase(timer, FramePhase::grab);
    if (picture) {
        const cv::Mat cameraFrame = wrapCameraFrame(picture->pixels, picture->width, picture->height);
        const cv::Mat work = makeWorkImage(cameraFrame, viewport.width, viewport.height);
        markPhase(timer, FramePhase::work);
        static cv::Mat backgroundPixels; // one buffer for the run: no allocation per frame
        backgroundTexture = fillBackgroundTexture(work, backgroundPixels);
        markPhase(timer, FramePhase::texture);
        if (trackMarkers(work) == TrackingOutcome::detectionError) {
            // Outside any protected call on purpose: the process ends through Lua's panic path.
            luaL_error(state, "marker detection error");
        }
        markPhase(timer, FramePhase::tracking);
    }
    clearDrawList();
    const int code = callMain(state, elapsedSeconds);
    runIntervalTimer(state, elapsedSeconds);
    advanceSessionCamera(elapsedSeconds);
    markPhase(timer, FramePhase::main);

    FrameResources resources;
    resources.sprite = sessionSprite();
    resources.figureEffect = sessionFigureEffect();
    resources.shadowTargets = sessionShadowTargets();
    resources.backgroundTexture = backgroundTexture;
    resources.focalLength = focalLength;
    const std::vector<FigureDrawer> figures = listedFigureDrawers();
    renderFrame(*device, renderSettings, resources, figures);
    if (timer.enabled) {
        glFinish(); // only for the timing line: charge the drawing to this phase, not to the present
    }
    markPhase(timer, FramePhase::render);
    freeDetectionTable(trackingContext().detection);
    reportFrameTimer(timer);
    return code;
}

} // namespace tessivo

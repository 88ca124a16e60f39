#include "app/frame_cycle/background.h"
#include "app/frame_cycle/frame_cycle.h"
#include "app/frame_cycle/frame_timing.h"
#include "app/frame_cycle/tracking_view.h"
#include "app/lifecycle/drawing_objects.h"
#include "app/lifecycle/session.h"
#include "app/lifecycle/session_camera.h"
#include "app/render/render_frame.h"
#include "figure/binding.h"
#include "figure/camera_model.h"
#include "figure/figure_drawing.h"
#include "figure/figure_list.h"
#include "platform/event_log/event_log.h"
#include "platform/gfx/live_objects.h"
#include "platform/framework/framework.h"
#include "platform/gfx/texture.h"
#include "script/scene_settings.h"
#include "script/script_host.h"
#include "script/timer_commands.h"
#include "tracking/tracking_context.h"

#include <cstdio>
#include <vector>

namespace tessivo {
namespace {

// The background texture for this frame: the flipped picture as 32-bit blue, green, red, unused.
GfxTextureRef makeBackgroundTexture(const cv::Mat& background, int width, int height) {
    // One level: only level 0 is ever filled and the sprite draws it unscaled.
    GfxTextureRef texture = createTexture(width, height, false);
    GfxLockedRect locked;
    if (texture && !failed(lockTexture(*texture, locked))) {
        fillBgrx(background, width, height, locked.bits, static_cast<std::size_t>(locked.pitch));
        unlockTexture(*texture);
    }
    return texture;
}

// One drawer per draw-list entry, in list order: a figure bound twice is drawn twice.
std::vector<FigureDrawer> listedFigureDrawers() {
    std::vector<FigureDrawer> drawers;
    for (Figure* figure : listedFigures()) {
        FigureDrawer drawer;
        drawer.drawPlain = [figure](GfxDevice& device) { return drawPlain(*figure, device); };
        drawer.drawWithEffect = [figure](GfxDevice& device, GfxEffect& effect) {
            return drawWithEffect(*figure, device, effect);
        };
        drawers.push_back(std::move(drawer));
    }
    return drawers;
}

// The first failed draw of the session goes to the event log; later ones would only repeat it
// every frame.
void logFirstDrawFailure(HRESULT result) {
    bool& logged = currentSession().drawFailureLogged;
    if (!failed(result) || logged) {
        return;
    }
    logged = true;
    char line[64];
    std::snprintf(line, sizeof line, "WARNING: Failed to draw a figure (0x%08X)\n",
                  static_cast<unsigned>(result));
    writeLog(line);
}

// Frames counted for the tracking view's lines, from the first frame of the run.
long trackingViewFrame = 0;

// The tracking view and log of this frame, after main has bound its figures. Returns the new
// background texture when the view is drawn, else null (the frame keeps its own).
GfxTextureRef showTracking(const cv::Mat& work, const cv::Mat& background, int width, int height) {
    const bool view = trackingViewShown();
    const bool log = frameworkSwitches().trackingLog;
    const long frame = trackingViewFrame++;
    if ((!view && !log) || work.empty()) {
        return nullptr;
    }
    const TrackingContext& context = trackingContext();
    const TrackingObservation observation = observeTracking(frame, work, context.registry, context.refineMarkers,
                                                            context.detection, frameBindings(),
                                                            context.poseErrorThreshold);
    if (log) {
        for (const std::string& line : trackingLogLines(observation)) {
            std::fprintf(stderr, "%s\n", line.c_str());
        }
    }
    if (!view) {
        return nullptr;
    }
    cv::Mat picture = background.clone();
    drawTrackingView(picture, observation);
    return makeBackgroundTexture(picture, width, height);
}

} // namespace

int runFrame(lua_State* state, float focalLength, float elapsedSeconds) {
    FrameTimer timer = startFrameTimer();
    cameraModel.focalLength = focalLength;
    GfxDevice* device = sessionGfxDevice();
    GfxViewport viewport;
    if (!device || failed(getViewport(*device, viewport)) || viewport.width <= 0 || viewport.height <= 0) {
        return -1;
    }
    cameraModel.viewportWidth = static_cast<float>(viewport.width);
    cameraModel.viewportHeight = static_cast<float>(viewport.height);

    GfxTextureRef backgroundTexture;
    cv::Mat work;
    cv::Mat background;
    const std::optional<CameraPicture> picture = grabSessionFrame();
    markPhase(timer, FramePhase::grab);
    if (picture) {
        const cv::Mat cameraFrame = wrapCameraFrame(picture->pixels, picture->width, picture->height);
        work = makeWorkImage(cameraFrame, viewport.width, viewport.height);
        markPhase(timer, FramePhase::work);
        background = makeBackgroundPicture(work);
        backgroundTexture = makeBackgroundTexture(background, viewport.width, viewport.height);
        markPhase(timer, FramePhase::texture);
        if (trackMarkers(work) == TrackingOutcome::detectionError) {
            // Outside any protected call on purpose: the process ends through Lua's panic path.
            raiseScriptError(state, "marker detection error");
        }
        markPhase(timer, FramePhase::tracking);
    }
    clearDrawList();
    clearFrameBindings();
    const int code = callMain(state, elapsedSeconds);
    runIntervalTimer(state, elapsedSeconds);
    advanceSessionCamera(elapsedSeconds);
    markPhase(timer, FramePhase::main);
    if (GfxTextureRef overlaid = showTracking(work, background, viewport.width, viewport.height)) {
        backgroundTexture = overlaid;
    }

    FrameResources resources;
    resources.sprite = sessionSprite();
    resources.figureEffect = sessionFigureEffect();
    resources.shadowTargets = sessionShadowTargets();
    resources.backgroundTexture = backgroundTexture;
    resources.focalLength = focalLength;
    const std::vector<FigureDrawer> figures = listedFigureDrawers();
    logFirstDrawFailure(renderFrame(*device, renderSettings, resources, figures));
    if (timer.enabled) {
        finishGlCommands(); // only for the timing line: charge the drawing to this phase, not to the present
    }
    markPhase(timer, FramePhase::render);
    freeDetectionTable(trackingContext().detection);
    reportFrameTimer(timer);
    return code;
}

} // namespace tessivo

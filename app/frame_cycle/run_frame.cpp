#include "app/config/config.h"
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

// The background texture for this frame: the session's streamed texture refilled from picture's
// rows in their order (bottomUp: the sprite turns them upright as it draws), packed in the
// texture's own layout so the upload is a plain copy.
GfxTextureRef fillBackgroundTexture(const cv::Mat& picture, bool bottomUp) {
    static cv::Mat pixels; // one buffer for the run: no allocation per frame
    GfxTextureRef texture = sessionBackgroundTexture(picture.cols, picture.rows);
    if (!texture)
        return texture;
    packBackgroundPixels(picture, pixels);
    if (failed(updateStreamedTexture(*texture, pixels.data, pixels.step[0], bottomUp)))
        texture.reset();
    return texture;
}

// The camera of a width x height picture: config.lua's calibration, else the default camera.
PictureCamera frameCamera(int width, int height, float focalLength) {
    if (const std::optional<CameraCalibration>& calibration = runConfig().cameraCalibration) {
        return calibratedPictureCamera(*calibration, width, height);
    }
    PictureCamera camera = defaultPictureCamera(width, height);
    camera.fx = focalLength;
    camera.fy = focalLength;
    return camera;
}

// The maps of the background for a camera with lens distortion; kept while camera and size stay.
UndistortionMaps backgroundMaps;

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
GfxTextureRef showTracking(const cv::Mat& work, const PictureRect& pictureRect, int width, int height) {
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
    // Drawn on the picture as the tracker saw it (work-image pixels, lens distortion left in), then
    // placed on the window like the background.
    cv::Mat picture = makeBackgroundPicture(work);
    drawTrackingView(picture, observation);
    cv::Mat bottomUp;
    cv::flip(picture, bottomUp, 0);
    return fillBackgroundTexture(composeBackground(bottomUp, width, height, pictureRect, nullptr), false);
}

} // namespace

int runFrame(lua_State* state, float focalLength, float elapsedSeconds) {
    FrameTimer timer = startFrameTimer();
    GfxDevice* device = sessionGfxDevice();
    GfxViewport viewport;
    if (!device || failed(getViewport(*device, viewport)) || viewport.width <= 0 || viewport.height <= 0) {
        return -1;
    }
    // Without a picture, the camera of a picture that would fill the viewport.
    cameraModel = frameCamera(viewport.width, viewport.height, focalLength);
    PictureRect pictureRect{0, 0, viewport.width, viewport.height};

    GfxTextureRef backgroundTexture;
    cv::Mat work;
    const std::optional<CameraPicture> picture = grabSessionFrame();
    markPhase(timer, FramePhase::grab);
    if (picture) {
        // Tracking and binding work in the picture's own pixels, with the camera that took it; the
        // window shows it stretched (full screen: at its own aspect, bars around it).
        cameraModel = frameCamera(picture->width, picture->height, focalLength);
        pictureRect = placePicture(picture->width, picture->height, viewport.width, viewport.height,
                                   !getDeviceSettings().windowed);
        const cv::Mat cameraFrame = wrapCameraFrame(picture->pixels, picture->width, picture->height);
        work = makeWorkImage(cameraFrame, picture->width, picture->height);
        markPhase(timer, FramePhase::work);
        const bool undistort = hasLensDistortion(cameraModel);
        if (undistort) {
            updateUndistortionMaps(backgroundMaps, cameraModel, pictureRect.width, pictureRect.height);
        }
        const BackgroundSource source = backgroundSource(cameraFrame, viewport.width, viewport.height, pictureRect,
                                                         undistort ? &backgroundMaps : nullptr);
        backgroundTexture = fillBackgroundTexture(source.picture, source.bottomUp);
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
    if (GfxTextureRef overlaid = showTracking(work, pictureRect, viewport.width, viewport.height)) {
        backgroundTexture = overlaid;
    }

    FrameResources resources;
    resources.sprite = sessionSprite();
    resources.figureEffect = sessionFigureEffect();
    resources.shadowTargets = sessionShadowTargets();
    resources.backgroundTexture = backgroundTexture;
    resources.camera = cameraModel;
    resources.pictureRect = pictureRect;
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

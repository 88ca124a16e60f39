#include "app/frame_cycle/background.h"
#include "app/frame_cycle/frame_cycle.h"
#include "app/lifecycle/session_camera.h"
#include "script/script_host.h"

#include <vector>

namespace tessivo {
namespace {
FrameCamera published;
} // namespace

const FrameCamera& frameCamera() { return published; }

int runFrame(lua_State* state, Device& device, int, int, float focalLength, float elapsedSeconds) {
    published.focalLength = focalLength;
    const int viewportWidth = device.backBufferWidth;
    const int viewportHeight = device.backBufferHeight;
    if (viewportWidth <= 0 || viewportHeight <= 0) {
        return -1;
    }
    published.viewportWidth = static_cast<float>(viewportWidth);
    published.viewportHeight = static_cast<float>(viewportHeight);

    // The background texture's pixels: 32-bit blue, green, red, unused; empty without a camera.
    std::vector<std::uint8_t> backgroundPixels;
    if (const std::optional<CameraPicture> picture = grabSessionFrame()) {
        const cv::Mat cameraFrame = wrapCameraFrame(picture->pixels, picture->width, picture->height);
        cv::Mat work = makeWorkImage(cameraFrame, viewportWidth, viewportHeight);
        cv::Mat background = makeBackgroundPicture(work);
        const std::size_t pitch = static_cast<std::size_t>(viewportWidth) * 4;
        backgroundPixels.resize(pitch * static_cast<std::size_t>(viewportHeight));
        fillBgrx(background, viewportWidth, viewportHeight, backgroundPixels.data(), pitch);
        // Marker tracking runs here on the unflipped work image once the tracking part is linked
        // in (trackMarkers publishes the frame's detection table).
    }
    // The draw list is emptied here before main once figures are linked in.
    const int code = callMain(state, elapsedSeconds);
    clearBackBuffer(clearColour);
    // The detection table of this frame is freed here once tracking is linked in.
    return code;
}

} // namespace tessivo

/*
 * Runs the session's frame through runFrame, or only clears the back buffer when there is no
 * script state or device. The counter rises last, so frameCounter() gives the zero-based number of
 * the current frame while runFrame is at work.
 */
#include "app/frame_cycle/frame_cycle.h"

#include "app/config/config.h"
#include "platform/event_log/event_log.h"
#include "app/frame_cycle/gl_name_count.h"
#include "app/lifecycle/session.h"

#include <cstdio>

namespace tessivo {
namespace {
int framesSoFar = 0;
constexpr int tracedFrames = 30;
} // namespace

int frameCounter() {
    return framesSoFar;
}

void onFrameRender(Device* device, double, float elapsedSeconds, void*) {
    char line[64];
    if (framesSoFar < tracedFrames) {
        std::snprintf(line, sizeof line, "INFO: Rener Loop %d\n", framesSoFar);
        writeLog(line);
    }
    lua_State* state = currentSession().state;
    if (state && device) {
        const AppConfig& config = runConfig();
        const int code = runFrame(state, *device, config.captureWidth, config.captureHeight,
                                  cameraFocalLength, elapsedSeconds);
        if (framesSoFar < tracedFrames) {
            std::snprintf(line, sizeof line, "INFO: ret code is %d\n", code);
            writeLog(line);
        }
    } else {
        clearBackBuffer(clearColour);
    }
    ++framesSoFar;
    // Gets the raised count, so the first frame reports as 1, while its trace line says 0.
    reportGlNamesIfAsked(framesSoFar);
}

} // namespace tessivo

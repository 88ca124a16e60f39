#include "app/frame_cycle/frame_cycle.h"

#include "app/event_log/event_log.h"

#include <cstdio>

namespace tessivo {
namespace {
int framesSoFar = 0;
constexpr int tracedFrames = 30;
} // namespace

int frameCounter() { return framesSoFar; }

void onFrameRender(Device*, double, float, void*) {
    if (framesSoFar < tracedFrames) {
        char line[64];
        std::snprintf(line, sizeof line, "INFO: Rener Loop %d\n", framesSoFar);
        writeLog(line);
    }
    clearBackBuffer(clearColour);
    ++framesSoFar;
}

} // namespace tessivo

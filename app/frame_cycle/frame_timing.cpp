/*
 * Times a frame in laps: startFrameTimer sets the first mark, and each markPhase charges the time
 * since the previous mark to its phase.
 */
#include "app/frame_cycle/frame_timing.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tessivo {

bool frameTimingEnabled() {
    static const bool enabled = [] {
        const char* value = std::getenv("TESSIVO_FRAME_TIMING");
        return value && *value && std::strcmp(value, "0") != 0;
    }();
    return enabled;
}

FrameTimer startFrameTimer() {
    FrameTimer timer;
    timer.enabled = frameTimingEnabled();
    if (timer.enabled) {
        timer.started = std::chrono::steady_clock::now();
        timer.last = timer.started;
    }
    return timer;
}

void markPhase(FrameTimer& timer, FramePhase phase) {
    if (!timer.enabled) {
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    // Time from an unmarked phase falls to the next one marked, and a phase marked twice gets the
    // sum.
    timer.milliseconds[static_cast<int>(phase)] +=
        std::chrono::duration<double, std::milli>(now - timer.last).count();
    timer.last = now;
}

void reportFrameTimer(const FrameTimer& timer) {
    if (!timer.enabled) {
        return;
    }
    const double at = std::chrono::duration<double>(timer.started.time_since_epoch()).count();
    const auto& ms = timer.milliseconds;
    // The indices follow FramePhase's order; reordering the enum without changing this line would
    // mislabel the figures.
    std::fprintf(
        stderr, "frame-timing at=%.6f grab=%.3f work=%.3f texture=%.3f tracking=%.3f main=%.3f render=%.3f\n",
        at, ms[0], ms[1], ms[2], ms[3], ms[4], ms[5]);
}

} // namespace tessivo

/*
 * Prints the counts of live GL objects at a frame interval read once from the environment.
 */
#include "app/frame_cycle/gl_name_count.h"

#include "platform/gfx/live_objects.h"

#include <cstdio>
#include <cstdlib>

namespace tessivo {
namespace {

// The report interval in frames; 0 when no report is asked for.
int reportInterval() {
    static const int interval = [] {
        const char* value = std::getenv("TESSIVO_GL_NAMES");
        const long frames = value ? std::strtol(value, nullptr, 10) : 0;
        // Text without a leading number parses as 0 and turns the report off, as do negative
        // values and those from 1000000 up.
        return frames > 0 && frames < 1000000 ? static_cast<int>(frames) : 0;
    }();
    return interval;
}

} // namespace

void reportGlNamesIfAsked(int framesDone) {
    const int interval = reportInterval();
    // Testing for 0 first keeps the remainder from dividing by zero. An interval of 300 reports
    // after frames 300, 600 and so on.
    if (interval == 0 || framesDone <= 0 || framesDone % interval != 0) {
        return;
    }
    const LiveGlObjects live = countLiveGlObjects();
    std::fprintf(stderr,
                 "gl-names frame=%d textures=%d buffers=%d vertex-arrays=%d framebuffers=%d renderbuffers=%d "
                 "programs=%d shaders=%d\n",
                 framesDone, live.textures, live.buffers, live.vertexArrays, live.framebuffers,
                 live.renderbuffers, live.programs, live.shaders);
    std::fflush(stderr);
}

} // namespace tessivo

#include "app/frame_cycle/gl_name_count.h"

#include <epoxy/gl.h>

#include <cstdio>
#include <cstdlib>

namespace tessivo {
namespace {

// The report interval in frames; 0 when no report is asked for.
int reportInterval() {
    static const int interval = [] {
        const char* value = std::getenv("TESSIVO_GL_NAMES");
        const long frames = value ? std::strtol(value, nullptr, 10) : 0;
        return frames > 0 && frames < 1000000 ? static_cast<int>(frames) : 0;
    }();
    return interval;
}

// How many of the names 1 ... 65535 isObject reports as objects.
int countNames(GLboolean (*isObject)(GLuint)) {
    int count = 0;
    for (GLuint name = 1; name < 65536u; ++name) {
        count += isObject(name) == GL_TRUE ? 1 : 0;
    }
    return count;
}

} // namespace

void reportGlNamesIfAsked(int framesDone) {
    const int interval = reportInterval();
    if (interval == 0 || framesDone <= 0 || framesDone % interval != 0) {
        return;
    }
    // The epoxy entry points are macros over function pointers; wrap them for countNames.
    const int textures = countNames([](GLuint n) { return glIsTexture(n); });
    const int buffers = countNames([](GLuint n) { return glIsBuffer(n); });
    const int vertexArrays = countNames([](GLuint n) { return glIsVertexArray(n); });
    const int framebuffers = countNames([](GLuint n) { return glIsFramebuffer(n); });
    const int renderbuffers = countNames([](GLuint n) { return glIsRenderbuffer(n); });
    const int programs = countNames([](GLuint n) { return glIsProgram(n); });
    const int shaders = countNames([](GLuint n) { return glIsShader(n); });
    std::fprintf(stderr,
                 "gl-names frame=%d textures=%d buffers=%d vertex-arrays=%d framebuffers=%d renderbuffers=%d "
                 "programs=%d shaders=%d\n",
                 framesDone, textures, buffers, vertexArrays, framebuffers, renderbuffers, programs, shaders);
    std::fflush(stderr);
}

} // namespace tessivo

#include "platform/gfx/live_objects.h"

#include <epoxy/gl.h>

namespace tessivo {
namespace {

// How many of the names 1 ... 65535 isObject reports as objects.
int countNames(GLboolean (*isObject)(GLuint)) {
    int count = 0;
    for (GLuint name = 1; name < 65536u; ++name) {
        count += isObject(name) == GL_TRUE ? 1 : 0;
    }
    return count;
}

} // namespace

LiveGlObjects countLiveGlObjects() {
    // The epoxy entry points are macros over function pointers; wrap them for countNames.
    LiveGlObjects live;
    live.textures = countNames([](GLuint n) { return glIsTexture(n); });
    live.buffers = countNames([](GLuint n) { return glIsBuffer(n); });
    live.vertexArrays = countNames([](GLuint n) { return glIsVertexArray(n); });
    live.framebuffers = countNames([](GLuint n) { return glIsFramebuffer(n); });
    live.renderbuffers = countNames([](GLuint n) { return glIsRenderbuffer(n); });
    live.programs = countNames([](GLuint n) { return glIsProgram(n); });
    live.shaders = countNames([](GLuint n) { return glIsShader(n); });
    return live;
}

void finishGlCommands() {
    glFinish();
}

} // namespace tessivo

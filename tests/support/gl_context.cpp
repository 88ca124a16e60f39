/*
 * Sets up the driver's environment, starts SDL's video and makes a hidden window with its context;
 * the destructor undoes the last two in reverse.
 */
#include "tests/support/gl_context.h"

#include "tests/support/gl_driver_pin.h"

#include <SDL2/SDL.h>

#include <cstdlib>

namespace tessivo::test {

HiddenGlWindow::~HiddenGlWindow() {
    if (context_ != nullptr) {
        SDL_GL_DeleteContext(context_);
    }
    if (window_ != nullptr) {
        SDL_DestroyWindow(window_);
    }
}

bool HiddenGlWindow::open(const char* title, int width, int height, GlDriverSetup setup) {
    // The environment must be set before SDL loads the driver. The final 0 keeps a value already
    // set by the caller.
    if (setup == GlDriverSetup::testing) {
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
        // llvmpipe then draws on this thread, so no driver thread is still running at exit.
        setenv("LP_NUM_THREADS", "0", 0);
        pinSoftwareDriver();
    }
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        return false;
    }
    // SDL reads these attributes when it creates the window and context, so they must come first.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    window_ = SDL_CreateWindow(title, 0, 0, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (window_ == nullptr) {
        return false;
    }
    context_ = SDL_GL_CreateContext(window_);
    return context_ != nullptr;
}

} // namespace tessivo::test

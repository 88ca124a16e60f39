#pragma once
// The tests' and benchmarks' one GL context: a hidden SDL window with an OpenGL 3.3 core context
// (double-buffered, 24-bit depth, 8-bit stencil), current on the calling thread.
struct SDL_Window;

namespace tessivo::test {

// How the GL driver is set up before the window opens.
enum class GlDriverSetup {
    // Mesa's software renderer drawing on the calling thread and kept loaded until exit, so that no
    // driver thread runs at exit and the leak checker can name the driver's allocations (tests).
    testing,
    // The driver as the environment chooses it (benchmarks measure the renderer as it runs).
    asConfigured,
};

class HiddenGlWindow {
public:
    HiddenGlWindow() = default;
    // Deletes the context and the window. SDL itself stays initialised for the process: quitting
    // closes the display, which unloads Mesa's driver and leaves the leak checker unable to name
    // (and so to pass over) its allocations.
    ~HiddenGlWindow();
    HiddenGlWindow(const HiddenGlWindow&) = delete;
    HiddenGlWindow& operator=(const HiddenGlWindow&) = delete;

    // Makes the window of width x height and its context; false when either cannot be had
    // (SDL_GetError says why).
    bool open(const char* title, int width, int height, GlDriverSetup setup = GlDriverSetup::testing);
    // The window (for swapping its buffers); null until open succeeded.
    SDL_Window* window() const { return window_; }

private:
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
};

} // namespace tessivo::test

#pragma once
// The tests' and benchmarks' one GL context: a hidden SDL window with an OpenGL 3.3 core context
// (double-buffered, 24-bit depth, 8-bit stencil) on Mesa's software renderer, current on the
// calling thread.
struct SDL_Window;

namespace tessivo::test {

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
    bool open(const char* title, int width, int height);
    // The window (for swapping its buffers); null until open succeeded.
    SDL_Window* window() const { return window_; }

private:
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
};

} // namespace tessivo::test

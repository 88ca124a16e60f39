/*
 * Drives one SDL window and its OpenGL context for the whole process and calls the client back for
 * device changes, messages and frames. The calls come in the order initFramework, createWindow,
 * createDevice, runMainLoop; the loop empties the event queue, presents a frame and repeats until
 * the device is gone or a quit event arrives. All functions share one state object, and callbacks
 * may call back into them, so presentFrame checks hasDevice again after the move and render
 * callbacks. A shutdown asked for while the device is being created is put off until the created
 * callback has returned.
 */
#include "platform/framework/framework.h"

#include "platform/framework/frame_recorder.h"
#include "platform/framework/gl_device.h"
#include "platform/framework/sanitizer_driver_pin.h"
#include "platform/message_box/message_box.h"
#include "platform/stamp/stamp_drawing.h"
#include "platform/stamp/stamp_queue.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <cstdio>

namespace tessivo {
namespace {

// Each function is stored with the context pointer that is handed back to it. A null function is
// skipped: creation then counts as successful, messages pass on to the framework, and a frame is
// just cleared to black.
struct Callbacks {
    DeviceCreatedCallback created = nullptr;
    void* createdContext = nullptr;
    DeviceResetCallback reset = nullptr;
    void* resetContext = nullptr;
    DeviceLostCallback lost = nullptr;
    void* lostContext = nullptr;
    DeviceDestroyedCallback destroyed = nullptr;
    void* destroyedContext = nullptr;
    MessageCallback message = nullptr;
    void* messageContext = nullptr;
    FrameRenderCallback render = nullptr;
    void* renderContext = nullptr;
    FrameMoveCallback move = nullptr;
    void* moveContext = nullptr;
};

// The framework is one per process, like the window it drives.
struct FrameworkState {
    Callbacks callbacks;
    FrameworkSwitches switches;
    bool initialised = false;
    bool handleHotKeys = true;
    bool handleAltEnter = true;
    bool showCursorFullScreen = true;
    bool clipCursorFullScreen = true;
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    Device device;
    bool hasDevice = false;
    bool resetDone = false; // the reset callback ran and lost has not yet
    DeviceSettings settings;
    // True while the created callback runs. destroyWindow and shutdownFramework then only set
    // pendingShutdown, since freeing the context at that moment would take it away from code still
    // using it.
    bool insideDeviceCreation = false;
    bool pendingShutdown = false;
    bool loopEnded = false;
    int exitCode = 0;
    std::uint64_t framesRendered = 0;
    double time = 0.0;
    std::uint64_t startTicks = 0;
    std::uint64_t lastTicks = 0;
    std::unique_ptr<FrameRecorder> recorder; // -record:FILE
    bool trackingViewShown = false;          // -trackingview, toggled by the T key
    int windowedWidth = 0; // the window's client size before it went full screen
    int windowedHeight = 0;
};

FrameworkState state;
// Both types are 0 until initFramework registers a pair of SDL user events; while the topmost type
// is 0, requestWindowTopmost does nothing.
std::atomic<std::uint32_t> quitEventType{0};
std::atomic<std::uint32_t> topmostEventType{0};
// Set by postQuitMessage and cleared by initFramework. It keeps destroyWindow from adding a
// default quit event when one has been posted already.
std::atomic<bool> quitPosted{false};

// Reads the size the drawable really has, because the window system may grant another one than was
// requested. The context must be current, as glViewport acts on it.
void updateBackBufferSize() {
    int w = 0;
    int h = 0;
    SDL_GL_GetDrawableSize(state.window, &w, &h);
    state.device.backBufferWidth = w;
    state.device.backBufferHeight = h;
    state.settings.backBufferWidth = w;
    state.settings.backBufferHeight = h;
    glViewport(0, 0, w, h);
}

// In windowed mode the cursor is always visible and free; the two cursor settings count in full
// screen only.
void applyCursorSettings() {
    const bool fullScreen = !state.settings.windowed;
    SDL_ShowCursor(!fullScreen || state.showCursorFullScreen ? SDL_ENABLE : SDL_DISABLE);
    SDL_SetWindowGrab(state.window, fullScreen && state.clipCursorFullScreen ? SDL_TRUE : SDL_FALSE);
}

// Brings the window to the mode that settings.windowed already names. SDL's window flags still
// tell the previous mode here, and both branches use them to see whether a windowed size must be
// saved or restored.
void applyWindowMode() {
    if (!state.settings.windowed) {
        SDL_DisplayMode mode{};
        mode.w = state.settings.backBufferWidth;
        mode.h = state.settings.backBufferHeight;
        SDL_DisplayMode closest{};
        const int display = SDL_GetWindowDisplayIndex(state.window);
        if (SDL_GetClosestDisplayMode(display, &mode, &closest)) {
            SDL_SetWindowDisplayMode(state.window, &closest);
        }
        // Without a window manager nobody acts on the full-screen request, yet SDL then reports
        // the mode's size: cover the display first, so the window really has that size.
        SDL_Rect bounds{};
        if ((SDL_GetWindowFlags(state.window) & SDL_WINDOW_FULLSCREEN) == 0 &&
            SDL_GetDisplayBounds(display, &bounds) == 0) {
            // Saved only when coming from a window. The flag check above keeps a repeated call in
            // full screen from replacing the windowed size with the full-screen one.
            SDL_GetWindowSize(state.window, &state.windowedWidth, &state.windowedHeight);
            SDL_SetWindowPosition(state.window, bounds.x, bounds.y);
            // closest keeps its zeros when the display has no fitting mode, and the display's
            // whole bounds are used instead.
            SDL_SetWindowSize(state.window, closest.w > 0 ? closest.w : bounds.w, closest.h > 0 ? closest.h : bounds.h);
        }
        SDL_SetWindowFullscreen(state.window, SDL_WINDOW_FULLSCREEN);
    } else {
        const bool wasFullScreen = (SDL_GetWindowFlags(state.window) & SDL_WINDOW_FULLSCREEN) != 0;
        SDL_SetWindowFullscreen(state.window, 0);
        if (wasFullScreen && state.windowedWidth > 0 && state.windowedHeight > 0) {
            SDL_SetWindowSize(state.window, state.windowedWidth, state.windowedHeight);
            SDL_SetWindowPosition(state.window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
        }
    }
    applyCursorSettings();
}

// The flag is cleared before the call, so a lost callback that leads back here, for instance by
// resetting the device, does not run a second time for the same reset.
void callLostIfReset() {
    if (state.resetDone) {
        state.resetDone = false;
        if (state.callbacks.lost) {
            state.callbacks.lost(state.callbacks.lostContext);
        }
    }
}

// resetDone is set even without a reset callback, so a registered lost callback still runs before
// the device changes or goes.
void callReset() {
    if (state.callbacks.reset) {
        state.callbacks.reset(&state.device, state.callbacks.resetContext);
    }
    state.resetDone = true;
}

// The order matters: lost and then destroyed run while the context still exists and getDevice
// still answers, so they can release their GL objects. Only afterwards are the stamp objects and
// the context itself deleted.
void destroyDevice() {
    if (!state.hasDevice) {
        return;
    }
    callLostIfReset();
    if (state.callbacks.destroyed) {
        state.callbacks.destroyed(state.callbacks.destroyedContext);
    }
    state.hasDevice = false;
    state.device = Device{};
    releaseStampDrawing(); // its GL objects live in the context that goes now
    SDL_GL_MakeCurrent(state.window, nullptr);
    SDL_GL_DeleteContext(state.context);
    state.context = nullptr;
}

// Hands a message to the procedure; true when the framework may handle it too.
bool callMessageProcedure(const WindowMessage& message) {
    bool noFurtherProcessing = false;
    if (state.callbacks.message) {
        state.callbacks.message(state.window, message, noFurtherProcessing, state.callbacks.messageContext);
    }
    return !noFurtherProcessing;
}

// The message procedure can refuse the close by setting noFurtherProcessing. Otherwise the window
// is destroyed, and that in turn posts the quit event which ends the loop.
void dispatchClose() {
    if (callMessageProcedure(WindowMessage{MessageCode::close, nullptr})) {
        destroyWindow();
    }
}

bool isOurWindowEvent(const SDL_Event& event) {
    return state.window && event.window.windowID == SDL_GetWindowID(state.window);
}

// Closing requests reach the message procedure as a close message, not as the raw SDL event. Other
// events are offered to it first, and the built-in keys below work only if it lets them through.
// Callers filter out the quit event before they come here.
void dispatchEvent(const SDL_Event& event) {
    if (event.type == topmostEventType && state.window) {
        SDL_SetWindowAlwaysOnTop(state.window, event.user.code ? SDL_TRUE : SDL_FALSE);
        SDL_ShowWindow(state.window);
        return;
    }
    // A termination signal or the window's close button: both ask the window to close.
    if (event.type == SDL_QUIT || (event.type == SDL_WINDOWEVENT &&
                                   event.window.event == SDL_WINDOWEVENT_CLOSE && isOurWindowEvent(event))) {
        if (state.window) {
            dispatchClose();
        }
        return;
    }
    if (!callMessageProcedure(WindowMessage{MessageCode::event, &event})) {
        return;
    }
    // Auto-repeat is ignored, so holding Alt+Enter does not flip the mode again and again.
    if (event.type == SDL_KEYDOWN && event.key.repeat == 0) {
        const SDL_Keycode key = event.key.keysym.sym;
        // Escape takes the same path as the close button, so the procedure, having passed the key
        // event, can still refuse the close.
        if (state.handleHotKeys && key == SDLK_ESCAPE && state.window) {
            dispatchClose();
        } else if (state.handleHotKeys && key == SDLK_t && (event.key.keysym.mod & (KMOD_CTRL | KMOD_ALT)) == 0) {
            state.trackingViewShown = !state.trackingViewShown;
        } else if (state.handleAltEnter && (key == SDLK_RETURN || key == SDLK_KP_ENTER) &&
                   (event.key.keysym.mod & KMOD_ALT)) {
            toggleFullScreen();
        }
    }
}

// Runs one frame in a fixed order: move, render, stamps, dump, recording, swap, requested reset,
// count. The dump and the recording must read the back buffer before the swap, because its content
// is undefined afterwards.
void presentFrame() {
    double time = 0.0;
    float elapsed = 0.0f;
    if (state.switches.constantFrameTime > 0.0) {
        // The step is the same however long the frame really took. With 0.02 the first frame gets
        // time 0.02, the second 0.04, and elapsed is 0.02 for both.
        state.time += state.switches.constantFrameTime;
        time = state.time;
        elapsed = static_cast<float>(state.switches.constantFrameTime);
    } else {
        const std::uint64_t now = SDL_GetPerformanceCounter();
        const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
        // time counts from the end of createDevice, elapsed from the previous frame. Both start
        // values are equal, so for the first frame the two results agree.
        time = static_cast<double>(now - state.startTicks) / frequency;
        elapsed = static_cast<float>(static_cast<double>(now - state.lastTicks) / frequency);
        state.lastTicks = now;
    }
    if (state.callbacks.move) {
        state.callbacks.move(time, elapsed, state.callbacks.moveContext);
    }
    if (!state.hasDevice) {
        return; // the frame-move callback shut the framework down
    }
    if (state.callbacks.render) {
        state.callbacks.render(&state.device, time, elapsed, state.callbacks.renderContext);
    } else {
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    }
    // The render callback may have shut the framework down as well; the context is then deleted
    // and the GL calls below would have nothing to act on.
    if (!state.hasDevice) {
        return;
    }
    // The script's stamps go over the finished frame, so the dumped picture is the one presented.
    drawPendingStamps(state.device.backBufferWidth, state.device.backBufferHeight);
    const auto& dumps = state.switches.dumpFrames;
    const std::uint64_t frame = state.framesRendered;
    // Frames are numbered from 0, since the counter is raised only at the end of this function: an
    // entry 0 dumps the first frame.
    if (std::find(dumps.begin(), dumps.end(), static_cast<long long>(frame)) != dumps.end()) {
        const std::string path = state.switches.dumpDirectory + "/frame-" + std::to_string(frame) + ".png";
        if (!gl_device::writeBackBufferPng(path, state.device.backBufferWidth,
                                           state.device.backBufferHeight)) {
            std::fprintf(stderr, "tessivo: cannot write %s\n", path.c_str());
        }
    }
    if (state.recorder) {
        std::vector<std::uint8_t> bgr;
        int width = state.device.backBufferWidth;
        int height = state.device.backBufferHeight;
        if (readBackBuffer(bgr, width, height)) {
            state.recorder->addFrame(bgr, width, height, elapsed);
        }
    }
    SDL_GL_SwapWindow(state.window);
    const auto& resets = state.switches.resetAfterFrames;
    // The reset follows the swap, so the frame named by the switch is still shown with the
    // resources it was drawn with.
    if (std::find(resets.begin(), resets.end(), static_cast<long long>(frame)) != resets.end()) {
        resetDevice();
    }
    ++state.framesRendered;
    // This is a count, not a frame number: 1 ends the run after frame 0, and 0 sets no limit.
    if (state.switches.quitAfterFrame > 0 &&
        state.framesRendered >= static_cast<std::uint64_t>(state.switches.quitAfterFrame)) {
        shutdownFramework(0);
    }
}

} // namespace

// The setters only store the pair for later calls. A created callback set after createDevice is
// not run for the device that already exists.
void setDeviceCreatedCallback(DeviceCreatedCallback callback, void* userContext) {
    state.callbacks.created = callback;
    state.callbacks.createdContext = userContext;
}
void setDeviceResetCallback(DeviceResetCallback callback, void* userContext) {
    state.callbacks.reset = callback;
    state.callbacks.resetContext = userContext;
}
void setDeviceLostCallback(DeviceLostCallback callback, void* userContext) {
    state.callbacks.lost = callback;
    state.callbacks.lostContext = userContext;
}
void setDeviceDestroyedCallback(DeviceDestroyedCallback callback, void* userContext) {
    state.callbacks.destroyed = callback;
    state.callbacks.destroyedContext = userContext;
}
void setMessageCallback(MessageCallback callback, void* userContext) {
    state.callbacks.message = callback;
    state.callbacks.messageContext = userContext;
}
void setFrameRenderCallback(FrameRenderCallback callback, void* userContext) {
    state.callbacks.render = callback;
    state.callbacks.renderContext = userContext;
}
void setFrameMoveCallback(FrameMoveCallback callback, void* userContext) {
    state.callbacks.move = callback;
    state.callbacks.moveContext = userContext;
}

// May be called again for another run in the same process: the per-run values start afresh each
// time, while SDL and the event types are set up once. Without parseCommandLine the switches of an
// earlier call stay in force.
bool initFramework(int argc, const char* const* argv, bool parseCommandLine, bool handleDefaultHotKeys,
                   bool showMessageBoxesOnError, bool handleAltEnter) {
    (void)showMessageBoxesOnError; // failures are reported through the exit code only
    if (parseCommandLine) {
        state.switches = parseFrameworkSwitches(argc, argv);
    }
    if (state.switches.noErrorMessageBoxes) {
        setMessageBoxesSuppressed(true);
    }
    state.trackingViewShown = state.switches.trackingView;
    // Dropping a recorder left from an earlier run finishes its file through the destructor. The
    // new one opens its file only when the first frame arrives.
    state.recorder.reset();
    if (!state.switches.recordPath.empty()) {
        state.recorder = std::make_unique<FrameRecorder>(state.switches.recordPath, state.switches.constantFrameTime);
    }
    state.handleHotKeys = handleDefaultHotKeys;
    state.handleAltEnter = handleAltEnter;
    state.exitCode = 0;
    state.loopEnded = false;
    state.pendingShutdown = false;
    state.framesRendered = 0;
    state.time = 0.0;
    quitPosted = false;
    if (state.initialised) {
        // A new run in the same process: no quit or topmost request of the last one may linger.
        SDL_PumpEvents();
        // The range covers just these two types, because they were registered side by side as
        // first and first + 1.
        SDL_FlushEvents(quitEventType, topmostEventType);
        return true;
    }
    // The window's close button asks the message procedure; it must not end the loop by itself.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "tessivo: SDL cannot start: %s\n", SDL_GetError());
        return false;
    }
    const std::uint32_t first = SDL_RegisterEvents(2);
    if (first != static_cast<std::uint32_t>(-1)) {
        quitEventType = first;
        topmostEventType = first + 1;
    }
    state.initialised = true;
    return true;
}

const FrameworkSwitches& frameworkSwitches() {
    return state.switches;
}

bool listCamerasRequested() {
    return state.switches.listCameras;
}

bool trackingViewShown() {
    return state.trackingViewShown;
}

// Only stores the wishes. They take effect the next time the window mode is applied, in
// createDevice or toggleFullScreen.
void setCursorSettings(bool showCursorWhenFullScreen, bool clipCursorWhenFullScreen) {
    state.showCursorFullScreen = showCursorWhenFullScreen;
    state.clipCursorFullScreen = clipCursorWhenFullScreen;
}

// Fails before initFramework, while a window exists, or when no positive size results. Switches
// win over arguments: with clientWidth 640, a width switch of 800 gives 800 and one of 0 leaves
// 640.
bool createWindow(const std::string& title, int x, int y, int clientWidth, int clientHeight) {
    if (!state.initialised || state.window) {
        return false;
    }
    const int display = std::max(0, state.switches.adapter);
    const int width = state.switches.width > 0 ? state.switches.width : clientWidth;
    const int height = state.switches.height > 0 ? state.switches.height : clientHeight;
    if (width <= 0 || height <= 0) {
        return false;
    }
    // A negative coordinate leaves the place on the chosen display to SDL. The start switches have
    // flags of their own, so 0 and negative positions can still be asked for there.
    int left = x < 0 ? static_cast<int>(SDL_WINDOWPOS_UNDEFINED_DISPLAY(display)) : x;
    int top = y < 0 ? static_cast<int>(SDL_WINDOWPOS_UNDEFINED_DISPLAY(display)) : y;
    if (state.switches.hasStartX) {
        left = state.switches.startX;
    }
    if (state.switches.hasStartY) {
        top = state.switches.startY;
    }
    // SDL uses the GL attributes when it creates the window, so setting them later would not
    // affect its pixel format.
    gl_device::requestContextAttributes();
    state.window = SDL_CreateWindow(title.c_str(), left, top, width, height, SDL_WINDOW_OPENGL);
    if (!state.window) {
        std::fprintf(stderr, "tessivo: cannot create the window: %s\n", SDL_GetError());
        return false;
    }
    setStampWindowAvailable(true);
    return true;
}

// Fills missing sizes from the window and brings the rest into range. With two displays, adapter 5
// becomes 1 and -1 becomes 0; the outer max also gives 0 when SDL reports no display.
void findValidDeviceSettings(DeviceSettings& out, const DeviceSettings& in) {
    out = in;
    int w = 0;
    int h = 0;
    if (state.window) {
        SDL_GetWindowSize(state.window, &w, &h);
    }
    if (out.backBufferWidth <= 0) {
        out.backBufferWidth = w;
    }
    if (out.backBufferHeight <= 0) {
        out.backBufferHeight = h;
    }
    out.adapter = std::max(0, std::min(out.adapter, SDL_GetNumVideoDisplays() - 1));
    out.swapInterval = out.swapInterval ? 1 : 0;
}

// Creates the context on the existing window, asks acceptable, lets modify change the settings,
// applies the window mode and then runs the created and reset callbacks. A failure sets
// exitCodeNoDevice. The result is also true when the created callback succeeded but asked for a
// shutdown, although no device is left then.
bool createDevice(int adapter, bool windowed, int suggestedWidth, int suggestedHeight,
                  DeviceAcceptableCallback acceptable, ModifyDeviceSettingsCallback modify,
                  void* userContext) {
    if (!state.window || state.hasDevice) {
        state.exitCode = exitCodeNoDevice;
        return false;
    }
    DeviceSettings wanted;
    wanted.adapter = state.switches.adapter >= 0 ? state.switches.adapter : adapter;
    // forceWindowed wins when both force switches are set.
    wanted.windowed = state.switches.forceWindowed ? true : state.switches.forceFullScreen ? false : windowed;
    int windowWidth = 0;
    int windowHeight = 0;
    SDL_GetWindowSize(state.window, &windowWidth, &windowHeight);
    wanted.backBufferWidth = state.switches.width > 0 ? state.switches.width
                             : suggestedWidth > 0     ? suggestedWidth
                                                      : windowWidth;
    wanted.backBufferHeight = state.switches.height > 0 ? state.switches.height
                              : suggestedHeight > 0     ? suggestedHeight
                                                        : windowHeight;
    findValidDeviceSettings(state.settings, wanted);

    state.context = SDL_GL_CreateContext(state.window);
    if (!state.context) {
        std::fprintf(stderr, "tessivo: cannot create the OpenGL 3.3 context: %s\n", SDL_GetError());
        state.exitCode = exitCodeNoDevice;
        return false;
    }
    // The context has to be current before the capabilities can be queried and the swap interval
    // set.
    SDL_GL_MakeCurrent(state.window, state.context);
    keepGlDriverLoadedForLeakCheck();
    const DeviceCaps caps = gl_device::queryCapsAndSetDepthRange();
    if (acceptable && !acceptable(caps, PixelFormat::x8r8g8b8, PixelFormat::a8r8g8b8, state.settings.windowed,
                                  userContext)) {
        SDL_GL_DeleteContext(state.context);
        state.context = nullptr;
        state.exitCode = exitCodeNoDevice;
        return false;
    }
    if (modify) {
        modify(state.settings, caps, userContext);
    }
    // Comes after modify, so the command line has the last word on vsync; a negative value leaves
    // the setting alone.
    if (state.switches.forceVsync >= 0) {
        state.settings.swapInterval = state.switches.forceVsync;
    }
    // Sized as a window first: for full screen, applyWindowMode saves this size as the one to
    // return to.
    SDL_SetWindowSize(state.window, state.settings.backBufferWidth, state.settings.backBufferHeight);
    applyWindowMode();
    SDL_GL_SetSwapInterval(state.settings.swapInterval);

    state.device = Device{};
    state.device.caps = caps;
    updateBackBufferSize();
    // Set before the created callback, so getDevice and presentLoadingStamps already work inside
    // it.
    state.hasDevice = true;
    state.resetDone = false;

    state.insideDeviceCreation = true;
    const HRESULT created = state.callbacks.created
                                ? state.callbacks.created(&state.device, state.callbacks.createdContext)
                                : S_OK;
    state.insideDeviceCreation = false;
    // Only negative results are failures; S_FALSE, which is 1, goes on as success.
    if (created < 0) {
        // The created callback cleaned up after itself; no destroyed callback follows a failure.
        state.hasDevice = false;
        state.device = Device{};
        releaseStampDrawing(); // init may have drawn loading stamps in this context
        SDL_GL_MakeCurrent(state.window, nullptr);
        SDL_GL_DeleteContext(state.context);
        state.context = nullptr;
        state.exitCode = exitCodeNoDevice;
        // Carries out the close that was put off. insideDeviceCreation is false by now, so it is
        // not put off again, and with hasDevice false only the window is left to destroy.
        if (state.pendingShutdown) {
            shutdownFramework(state.exitCode);
        }
        return false;
    }
    if (state.pendingShutdown) {
        // The destroyed callback runs on this path, but lost does not, because the device was
        // never reset.
        shutdownFramework(state.exitCode);
        return true;
    }
    callReset();
    // The clock starts after the created and reset callbacks, so their loading time does not show
    // up in the first frame's elapsed time.
    state.startTicks = SDL_GetPerformanceCounter();
    state.lastTicks = state.startTicks;
    return true;
}

// Empties the queue before each frame and handles the quit event itself instead of dispatching it.
// The final destroyWindow covers a quit that was posted while the window still stood; if the
// window is gone, it returns at once.
void runMainLoop() {
    while (state.hasDevice && !state.loopEnded) {
        SDL_Event event;
        bool quit = false;
        while (!quit && SDL_PollEvent(&event)) {
            if (event.type == quitEventType) {
                quit = true;
            } else {
                dispatchEvent(event);
            }
        }
        if (quit || state.loopEnded) {
            break;
        }
        if (state.hasDevice) {
            presentFrame();
        } else if (state.window == nullptr) {
            // The window went without a quit event yet: wait for it.
            if (SDL_WaitEventTimeout(&event, 100) == 1) {
                if (event.type == quitEventType) {
                    break;
                }
                dispatchEvent(event);
            }
        }
    }
    destroyWindow();
    state.loopEnded = true;
    // shutdownFramework does the same; whichever comes first clears the pointer, and the other
    // then finds no recorder.
    if (state.recorder) {
        state.recorder->close();
        state.recorder.reset();
    }
}

int getExitCode() {
    return state.exitCode;
}

// The exit code is stored even when the shutdown is put off, and createDevice passes the stored
// one on later. If the creation itself fails, exitCodeNoDevice replaces it.
void shutdownFramework(int exitCode) {
    state.exitCode = exitCode;
    if (state.insideDeviceCreation) {
        state.pendingShutdown = true;
        return;
    }
    state.pendingShutdown = false;
    destroyWindow();
    state.loopEnded = true;
    if (state.recorder) {
        state.recorder->close();
        state.recorder.reset();
    }
}

bool shutdownPending() {
    return state.pendingShutdown;
}

void destroyWindow() {
    if (!state.window) {
        return;
    }
    if (state.insideDeviceCreation) {
        // The device-created callback is still running (a session start waits for its init):
        // the window and the device go once it has returned.
        state.pendingShutdown = true;
        return;
    }
    // The device goes before the window its context was made for. The destroy message comes last,
    // when state.window is null, so the procedure receives a null window and a nested
    // destroyWindow returns at once.
    destroyDevice();
    setStampWindowAvailable(false);
    SDL_DestroyWindow(state.window);
    state.window = nullptr;
    // The procedure may post a quit with its own code; quitPosted then keeps the default code 0
    // from following it.
    if (callMessageProcedure(WindowMessage{MessageCode::destroy, nullptr}) && !quitPosted) {
        postQuitMessage(0);
    }
}

void postQuitMessage(int exitCode) {
    quitPosted = true;
    // Zero leaves an earlier code in place: after shutdownFramework(3), the default quit posted by
    // destroyWindow still ends the run with 3.
    if (exitCode != 0) {
        state.exitCode = exitCode;
    }
    SDL_Event event{};
    event.type = quitEventType;
    event.user.code = exitCode;
    SDL_PushEvent(&event);
}

Device* getDevice() {
    return state.hasDevice ? &state.device : nullptr;
}

const DeviceSettings& getDeviceSettings() {
    return state.settings;
}

SDL_Window* getWindow() {
    return state.window;
}

// Goes through the event queue, so the window is changed where events are dispatched and not on
// the calling thread. The request therefore takes effect only when the queue is next processed.
void requestWindowTopmost(bool topmost) {
    if (topmostEventType == 0) {
        return;
    }
    SDL_Event event{};
    event.type = topmostEventType;
    event.user.code = topmost ? 1 : 0;
    SDL_PushEvent(&event);
}

// The context and the device object survive the switch. Lost and reset enclose it, so the client
// can rebuild whatever depends on the back buffer size, which is read again before reset runs.
void toggleFullScreen() {
    if (!state.hasDevice) {
        return;
    }
    callLostIfReset();
    state.settings.windowed = !state.settings.windowed;
    applyWindowMode();
    updateBackBufferSize();
    callReset();
}

// Runs the same lost and reset sequence without changing the window mode; the context stays.
void resetDevice() {
    if (!state.hasDevice) {
        return;
    }
    callLostIfReset();
    updateBackBufferSize();
    callReset();
}

// The event stays in the queue: SDL_PEEKEVENT does not remove it, and waiting with a null event
// only reports that one has come. A wait of 0 or less answers at once.
bool peekEvent(int waitMilliseconds) {
    SDL_PumpEvents();
    SDL_Event event;
    if (SDL_PeepEvents(&event, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
        return true;
    }
    return waitMilliseconds > 0 && SDL_WaitEventTimeout(nullptr, waitMilliseconds) == 1;
}

// True means the quit event, which is now off the queue, so the caller must end the run itself;
// runMainLoop will not see that event. False stands both for an empty queue and for an event that
// was dispatched.
bool fetchAndDispatchEvent() {
    SDL_Event event;
    if (SDL_PollEvent(&event) != 1) {
        return false;
    }
    if (event.type == quitEventType) {
        return true;
    }
    dispatchEvent(event);
    return false;
}

// Can run inside the created callback, before the main loop presents anything. It swaps only when
// something was drawn, and it does not count as a frame: the frame counter, the dumps and the
// recorder are left alone.
void presentLoadingStamps() {
    if (!state.hasDevice || !state.window) {
        return;
    }
    if (drawLoadingStamps(state.device.backBufferWidth, state.device.backBufferHeight)) {
        SDL_GL_SwapWindow(state.window);
    }
}

} // namespace tessivo

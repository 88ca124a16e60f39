#pragma once
// The window and device framework: one fixed-size SDL2 window with an OpenGL 3.3 core context (the
// "device"), the main loop and its callbacks, the framework's own command-line switches and hot keys.
// Everything here runs on the main thread unless a declaration says otherwise.
#include "common/result/result.h"

#include <cstdint>
#include <string>
#include <vector>

struct SDL_Window;
union SDL_Event;

namespace tessivo {

// What the GL context offers, in the terms the system's device checks use.
struct DeviceCaps {
    int vertexShaderMajor = 0; // GLSL 3.30 counts as vertex shader 3.0
    int vertexShaderMinor = 0;
    int pixelShaderMajor = 0; // GLSL 3.30 counts as pixel shader 3.0
    int pixelShaderMinor = 0;
    bool floatRenderTargets = false;        // single-channel 32-bit float colour targets
    bool backBufferBlendsAsTexture = false; // blending after the pixel shader on the back-buffer format
    bool backBufferBlendsAsRenderTarget = false;
    int maxVertexBlendMatrices = 0; // matrices per vertex of the fixed-function skinning path
    bool hardwareTransformAndLighting = false;
    bool depthZeroToOne = false; // depth runs 0..1 (glClipControl in effect)
};

// The current device: the back buffer of the window's GL context and its capabilities.
struct Device {
    int backBufferWidth = 0;
    int backBufferHeight = 0;
    DeviceCaps caps;
};

// Pixel formats that the device-acceptable callback is asked about.
enum class PixelFormat { x8r8g8b8, a8r8g8b8 };

// Settings a device is created with; the modify-settings callback may change them.
struct DeviceSettings {
    int adapter = 0;
    bool windowed = true;
    int backBufferWidth = 0;
    int backBufferHeight = 0;
    bool softwareVertexProcessing = false; // recorded only: GL has one vertex path
    int swapInterval = 1;                  // 1 waits for vertical sync, 0 does not
};

// Window messages handed to the message procedure before the framework handles them.
enum class MessageCode : std::uint32_t {
    event,   // any other window-system event; `event` points at it
    close,   // the user (or Esc, or a termination signal) asks the window to close
    destroy, // the window has just been destroyed
};
struct WindowMessage {
    MessageCode code = MessageCode::event;
    const SDL_Event* event = nullptr; // set for MessageCode::event only
};

// Device callbacks report failure with a negative code (E_FAIL).
using DeviceCreatedCallback = HRESULT (*)(Device* device, void* userContext);
using DeviceResetCallback = HRESULT (*)(Device* device, void* userContext);
using DeviceLostCallback = void (*)(void* userContext);
using DeviceDestroyedCallback = void (*)(void* userContext);
// Returns the message's result; setting noFurtherProcessing skips the framework's own handling.
using MessageCallback = std::intptr_t (*)(SDL_Window* window, const WindowMessage& message,
                                          bool& noFurtherProcessing, void* userContext);
using FrameRenderCallback = void (*)(Device* device, double time, float elapsedSeconds, void* userContext);
using FrameMoveCallback = void (*)(double time, float elapsedSeconds, void* userContext);
using DeviceAcceptableCallback = bool (*)(const DeviceCaps& caps, PixelFormat adapterFormat,
                                          PixelFormat backBufferFormat, bool windowed, void* userContext);
using ModifyDeviceSettingsCallback = bool (*)(DeviceSettings& settings, const DeviceCaps& caps,
                                              void* userContext);

// The framework's command-line switches ("-name" or "-name:value", names without case).
struct FrameworkSwitches {
    int quitAfterFrame = 0; // -quitafterframe:N, 0 = never
    bool noErrorMessageBoxes = false;
    double constantFrameTime = 0.0; // -constantframetime:S, 0 = real time
    bool forceWindowed = false;
    bool forceFullScreen = false;
    int width = 0; // -width:N, 0 = as the caller asks
    int height = 0;
    bool hasStartX = false;
    int startX = 0;
    bool hasStartY = false;
    int startY = 0;
    int forceVsync = -1;         // -forcevsync:0|1, -1 = default
    int adapter = -1;            // -adapter:N, -1 = as the caller asks
    std::vector<int> dumpFrames; // -dumpframes:N1,N2,...:DIR
    std::string dumpDirectory;
    bool listCameras = false;          // -listcameras
    std::vector<int> resetAfterFrames; // -resetafterframe:N1,N2,...: device lost + reset after frame N
    std::string recordPath;            // -record:FILE, "" = no recording
    bool trackingView = false;         // -trackingview: the tracker's findings drawn over the picture
    bool trackingLog = false;          // -trackinglog: the same as text lines on standard error
};

// Reads the framework's switches from argv[1..argc-1]; unknown arguments are skipped.
FrameworkSwitches parseFrameworkSwitches(int argc, const char* const* argv);

// Callback registration; each takes the callback and the context handed back to it.
void setDeviceCreatedCallback(DeviceCreatedCallback callback, void* userContext);
void setDeviceResetCallback(DeviceResetCallback callback, void* userContext);
void setDeviceLostCallback(DeviceLostCallback callback, void* userContext);
void setDeviceDestroyedCallback(DeviceDestroyedCallback callback, void* userContext);
void setMessageCallback(MessageCallback callback, void* userContext);
void setFrameRenderCallback(FrameRenderCallback callback, void* userContext);
void setFrameMoveCallback(FrameMoveCallback callback, void* userContext);

// Starts SDL's video and reads the switches from the command line when parseCommandLine is set.
// -noerrormsgboxes routes every message box to standard error. Returns false when SDL cannot start.
bool initFramework(int argc, const char* const* argv, bool parseCommandLine = true,
                   bool handleDefaultHotKeys = true, bool showMessageBoxesOnError = true,
                   bool handleAltEnter = true);

// The switches in force (all defaults before initFramework).
const FrameworkSwitches& frameworkSwitches();

// True when -listcameras was given.
bool listCamerasRequested();

// True while the tracking view is to be drawn: -trackingview at start, the T key turns it on and off.
bool trackingViewShown();

// Records whether the cursor shows and is kept inside the window in full screen.
void setCursorSettings(bool showCursorWhenFullScreen, bool clipCursorWhenFullScreen);

// Creates the window: fixed size, caption, not resizable, client area clientWidth x clientHeight
// (-width/-height override it). x/y < 0 choose the default position (-startx/-starty override).
// Returns false when the window cannot be created.
bool createWindow(const std::string& title, int x, int y, int clientWidth, int clientHeight);

// Creates the device (the GL 3.3 core context) on the window: asks the acceptable callback about
// the context's capabilities, lets the modify callback edit the settings, then calls the
// device-created and device-reset callbacks. Returns false (and leaves no device) on any failure.
bool createDevice(int adapter, bool windowed, int suggestedWidth, int suggestedHeight,
                  DeviceAcceptableCallback acceptable, ModifyDeviceSettingsCallback modify,
                  void* userContext);

// The nearest settings the framework can make of in (sizes filled from the window when zero).
void findValidDeviceSettings(DeviceSettings& out, const DeviceSettings& in);

// Renders a frame (frame move, then frame render, then present) whenever no event waits. Returns
// when the quit event arrives or the framework was shut down; at once when there is no device.
// Tears the device and the window down before returning.
void runMainLoop();

// The process exit code: 0, or the code given to shutdownFramework / postQuitMessage, or
// exitCodeNoDevice when no device could be created.
int getExitCode();
inline constexpr int exitCodeNoDevice = 2;

// Ends the session: device lost and destroyed callbacks, the window is destroyed (the message
// procedure sees MessageCode::destroy) and the main loop ends. Inside the device-created callback
// the teardown waits until that callback has returned.
void shutdownFramework(int exitCode = 0);

// True when a shutdown (a close request, a quit) waits for the device-created callback to return.
bool shutdownPending();

// Destroys the window (and the device on it); the message procedure then sees MessageCode::destroy.
// Inside the device-created callback this waits, as shutdownFramework does.
void destroyWindow();

// Queues the quit event that ends the main loop with exitCode. Safe from any thread.
void postQuitMessage(int exitCode);

// The current device, or null when none exists. Not owned by the caller.
Device* getDevice();

// The current settings (valid while a device exists).
const DeviceSettings& getDeviceSettings();

// The window, or null when none exists. Not owned by the caller.
SDL_Window* getWindow();

// Asks the main thread to make the window topmost (or not) and show it. Safe from any thread;
// takes effect when the main thread next handles events.
void requestWindowTopmost(bool topmost);

// Toggles windowed / full screen: device lost, mode change, device reset (what Alt+Enter does).
void toggleFullScreen();

// Releases and restores the device's video objects: device lost, then device reset.
void resetDevice();

// Pumps the window system and reports whether an event waits, without removing it. Waits up to
// waitMilliseconds for one.
bool peekEvent(int waitMilliseconds = 0);

// Removes the next waiting event and dispatches it (message procedure, then the framework's own
// handling). Returns true when it was the quit event, which is consumed and not dispatched.
bool fetchAndDispatchEvent();

// While no frames are rendered (the script's init runs): draws the stamps queued since the last
// call over a black back buffer and presents them; does nothing when none were queued. Main thread.
void presentLoadingStamps();

// Clears the back buffer to colour (0xAARRGGBB), depth 1 and stencil 0. For frames drawn before
// the renderer exists; the renderer clears through platform/gfx.
void clearBackBuffer(std::uint32_t argb);

// Reads the back buffer of the current frame as 8-bit blue, green, red rows, top row first.
// Returns false when there is no device.
bool readBackBuffer(std::vector<std::uint8_t>& bgr, int& width, int& height);

} // namespace tessivo

#include "app/lifecycle/session.h"

#include "app/config/config.h"
#include "platform/event_log/event_log.h"
#include "app/lifecycle/drawing_objects.h"
#include "app/lifecycle/lifecycle.h"
#include "app/lifecycle/session_camera.h"
#include "figure/figure_list.h"
#include "platform/framework/framework.h"
#include "script/figure_commands.h"
#include "script/scene_settings.h"
#include "script/script_host.h"
#include "script/sound_commands.h"
#include "tracking/tracking_context.h"

#include <atomic>
#include <cstdio>
#include <exception>
#include <string>
#include <system_error>
#include <thread>

namespace tessivo {
namespace {

Session session;
std::atomic<bool> initDone{false};
std::thread::id mainThread;

bool onMainThread() {
    return std::this_thread::get_id() == mainThread;
}

// While init runs, the main thread only handles window events (and shows the pictures init stamps
// onto the window) until init is done. A close request (the window's close button, SIGTERM, SIGINT,
// a quit) asks the framework to shut down and stops the script where it stands, so that an init
// that never returns cannot keep the program alive; the session then ends as after any close.
void pumpUntilInitDone(lua_State* state) {
    bool interrupted = false;
    while (!initDone.load(std::memory_order_acquire)) {
        presentLoadingStamps();
        if (peekEvent(1)) {
            if (fetchAndDispatchEvent()) {
                shutdownFramework(0);
            }
        }
        if (!interrupted && shutdownPending()) {
            interruptScript(state);
            interrupted = true;
        }
    }
}

} // namespace

Session& currentSession() {
    return session;
}

lua_State* startSession(const std::string& scriptName, int width, int height) {
    mainThread = std::this_thread::get_id();
    if (!getDevice()) {
        endSession(nullptr);
        return nullptr;
    }
    figureDeviceAvailable = true; // the figure loaders work only while a device exists
    session.soundBank = createSoundBank(getWindow());
    setSessionSoundBank(session.soundBank);

    lua_State* state = createScriptHost(scriptName);
    if (!state) {
        endSession(nullptr);
        return nullptr;
    }
    if (const std::optional<std::string> camera = scriptCameraName(state)) {
        if (!openSessionCamera(*camera, width, height)) {
            endSession(state);
            return nullptr;
        }
        session.cameraOpen = true;
    }
    if (!createDrawingObjects(*getDevice())) {
        endSession(state);
        return nullptr;
    }
    resetLightDefaults();
    writeLog("INFO: initialization start\n");

    initDone.store(false, std::memory_order_release);
    InitHooks hooks;
    hooks.setWindowTopmost = [](bool topmost) { requestWindowTopmost(topmost); };
    hooks.endSession = [](lua_State* failed) { endSession(failed); };
    std::thread worker;
    try {
        worker = std::thread([state, hooks] { runInit(state, hooks, initDone); });
    } catch (const std::system_error&) {
        endSession(state);
        return nullptr;
    }
    pumpUntilInitDone(state);
    worker.join();
    return state;
}

void endSession(lua_State* state) {
    if (onMainThread()) {
        releaseDrawingObjects();
    }
    clearRegistry(trackingContext().registry);
    figureDeviceAvailable = false;
    if (onMainThread()) {
        // Models before textures, while the GL context is still current. A failing init ends the
        // process right after this call, so its figures are left to the process's end.
        destroyAllFigures();
    }
    setSessionSoundBank(nullptr);
    destroySoundBank(session.soundBank);
    session.soundBank = nullptr;
    if (state) {
        closeScriptHost(state);
    }
    if (session.cameraOpen) {
        closeSessionCamera();
        session.cameraOpen = false;
    }
    session.state = nullptr;
}

HRESULT onDeviceCreated(Device*, void*) {
    const AppConfig& config = runConfig();
    const std::string line = "INFO: Start to load Lua file(" + config.scriptName + ")\n";
    writeLogText(line);
    session.state = startSession(config.scriptName, config.captureWidth, config.captureHeight);
    return session.state ? S_OK : E_FAIL;
}

HRESULT onDeviceReset(Device* device, void*) {
    if (session.state && device) {
        restoreDrawingObjects(*device);
    }
    return S_OK;
}

void onDeviceLost(void*) {
    if (session.state) {
        loseDrawingObjects();
    }
}

void onDeviceDestroyed(void*) {
    if (session.state) {
        lua_State* state = session.state;
        endSession(state);
        session.state = nullptr;
    }
}

} // namespace tessivo

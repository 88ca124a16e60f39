#include "script/script_host.h"

#include "platform/event_log/event_log.h"
#include "assets/asset_reader.h"
#include "script/script_asset.h"
#include "platform/message_box/message_box.h"
#include "script/ar_library.h"
#include "script/protected_call.h"
#include "script/timer_commands.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace tessivo {
namespace {

// Set by interruptScript for the state whose init is running (one session at a time).
std::atomic<bool> interruptRequested{false};

constexpr const char* interruptedWords = "interrupted by a close request";

void stopScript(lua_State* state, lua_Debug*) {
    luaL_error(state, interruptedWords);
}

std::string errorMessage(lua_State* state) {
    std::size_t length = 0;
    const char* text = lua_tolstring(state, -1, &length);
    return text ? std::string(text, length) : std::string("(no message)");
}

// Why the main script gave no bytes: no name at all, or a file that is not there.
std::string unreadableScriptReason(const std::string& scriptName) {
    std::error_code error;
    const std::string folder = std::filesystem::current_path(error).string();
    if (scriptName.empty()) {
        return "no main script is named: config.lua was not read in " + folder;
    }
    return "cannot read the main script " + scriptName + " in " + folder +
           " (missing, not a file, or a name of 260 bytes or more)";
}

} // namespace

void interruptScript(lua_State* state) {
    interruptRequested.store(true);
    lua_sethook(state, stopScript, LUA_MASKCALL | LUA_MASKRET | LUA_MASKCOUNT, 1);
}

lua_State* createScriptHost(const std::string& scriptName) {
    interruptRequested.store(false);
    lua_State* state = luaL_newstate();
    if (!state) {
        return nullptr;
    }
    luaL_openlibs(state);
    registerArLibrary(state);
    lua_pop(state, 1); // luaL_register leaves the AR table on the stack
    const int status = loadScriptAsset(state, scriptName.c_str());
    if (status != 0) {
        writeLog("ERROR: Failed to load Lua file\n");
        const std::string reason = status == -1 ? unreadableScriptReason(scriptName) : errorMessage(state);
        writeLogText("ERROR: " + reason + "\n");
        if (scriptName.empty()) {
            // config.lua's own failure has been reported already; one box per cause.
            std::fprintf(stderr, "tessivo: %s\n", reason.c_str());
        } else {
            reportProblem(reason);
        }
        lua_close(state);
        return nullptr;
    }
    // Unprotected: an error in the chunk reaches Lua's panic function, which ends the process.
    lua_call(state, 0, 0);
    return state;
}

std::optional<std::string> scriptCameraName(lua_State* state) {
    lua_getglobal(state, "camera");
    std::optional<std::string> name;
    if (lua_isstring(state, -1)) {
        std::size_t length = 0;
        const char* text = lua_tolstring(state, -1, &length); // converts the stack copy, not the global
        name.emplace(text, length);
    }
    lua_pop(state, 1);
    return name;
}

void runInit(lua_State* state, const InitHooks& hooks, std::atomic<bool>& initDone) {
    if (hooks.setWindowTopmost) {
        hooks.setWindowTopmost(true);
    }
    std::string errorText;
    const int status = callGlobalProtected(state, "init", errorText);
    if (status != 0 && interruptRequested.load()) {
        std::fprintf(stderr, "tessivo: init %s\n", interruptedWords);
        std::fflush(stderr);
        initDone.store(true, std::memory_order_release);
        return;
    }
    if (status != 0) {
        showMessageBox("Error", boxText("初期化に失敗:\n", errorText));
        writeLog("ERROR: Lua init Failed\n\n");
        if (hooks.endSession) {
            hooks.endSession(state);
        }
        flushLog();
        std::fflush(nullptr);
        // At once: the main thread is still pumping events, so no static destructors may run.
        std::quick_exit(initFailureExitStatus);
    }
    writeLog("INFO: Succeed to initialize\n\n");
    if (hooks.setWindowTopmost) {
        hooks.setWindowTopmost(false);
    }
    initDone.store(true, std::memory_order_release);
}

int callMain(lua_State* state, float elapsedSeconds) {
    lua_pushstring(state, "elapsedTime");
    lua_pushnumber(state, static_cast<lua_Number>(elapsedSeconds));
    lua_rawset(state, LUA_GLOBALSINDEX);
    std::string errorText;
    const int status = callGlobalProtected(state, "main", errorText);
    if (status != 0) {
        showLuaErrorBox(errorText);
    }
    return status;
}

void closeScriptHost(lua_State* state) {
    if (state) {
        lua_sethook(state, nullptr, 0, 0); // finalizers run on close; an interrupt must not stop them
        lua_close(state);
    }
    resetIntervalTimer();
}

} // namespace tessivo

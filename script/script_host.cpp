#include "script/script_host.h"

#include "platform/event_log/event_log.h"
#include "assets/asset_reader.h"
#include "script/script_asset.h"
#include "platform/message_box/message_box.h"
#include "script/ar_library.h"
#include "script/protected_call.h"
#include "script/timer_commands.h"

#include <cstdio>
#include <cstdlib>

namespace tessivo {

lua_State* createScriptHost(const std::string& scriptName) {
    lua_State* state = luaL_newstate();
    if (!state) {
        return nullptr;
    }
    luaL_openlibs(state);
    registerArLibrary(state);
    lua_pop(state, 1); // luaL_register leaves the AR table on the stack
    if (loadScriptAsset(state, scriptName.c_str()) != 0) {
        writeLog("ERROR: Failed to load Lua file\n");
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
    if (callGlobalProtected(state, "init", errorText) != 0) {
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
        lua_close(state);
    }
    resetIntervalTimer();
}

} // namespace tessivo

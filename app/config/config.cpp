#include "app/config/config.h"

#include "platform/event_log/event_log.h"
#include "assets/asset_reader.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include <cmath>
#include <limits>

namespace tessivo {
namespace {

// Pushes the global `name`; the caller pops it.
int pushGlobal(lua_State* L, const char* name) {
    lua_getfield(L, LUA_GLOBALSINDEX, name);
    return lua_type(L, -1);
}

void readResolution(lua_State* L, AppConfig& config) {
    // The table is on top of the stack. Values in traversal order: width, then height.
    int position = 0;
    lua_pushnil(L);
    while (lua_next(L, -2) != 0) {
        const int value = lua_type(L, -1) == LUA_TNUMBER ? truncateToInt(lua_tonumber(L, -1)) : 0;
        if (position == 0) {
            config.captureWidth = value;
        } else if (position == 1) {
            config.captureHeight = value;
        }
        ++position;
        lua_pop(L, 1);
    }
}

void readKeys(lua_State* L, AppConfig& config) {
    if (pushGlobal(L, "windowed") == LUA_TBOOLEAN) {
        config.windowed = lua_toboolean(L, -1) != 0;
    }
    lua_pop(L, 1);

    if (pushGlobal(L, "resolution") == LUA_TTABLE) {
        readResolution(L, config);
    }
    lua_pop(L, 1);
    config.windowWidth = config.captureWidth;
    config.windowHeight = config.captureHeight;

    pushGlobal(L, "screenX");
    if (lua_isnumber(L, -1)) {
        config.windowWidth = truncateToInt(lua_tonumber(L, -1));
    }
    lua_pop(L, 1);
    pushGlobal(L, "screenY");
    if (lua_isnumber(L, -1)) {
        config.windowHeight = truncateToInt(lua_tonumber(L, -1));
    }
    lua_pop(L, 1);

    config.scriptName = "ar.dat";
    pushGlobal(L, "script");
    if (lua_isstring(L, -1)) {
        std::size_t length = 0;
        const char* text = lua_tolstring(L, -1, &length);
        config.scriptName.assign(text, std::min(length, maxScriptNameLength));
    }
    lua_pop(L, 1);

    if (pushGlobal(L, "assetKeySuffix") == LUA_TSTRING) {
        std::size_t length = 0;
        const char* text = lua_tolstring(L, -1, &length);
        const std::string suffix(text, length);
        if (setAssetKeySuffix(suffix)) {
            config.assetKeySuffix = suffix;
        }
    }
    lua_pop(L, 1);
}

} // namespace

int truncateToInt(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    if (value >= 2147483647.0) {
        return std::numeric_limits<int>::max();
    }
    if (value <= -2147483648.0) {
        return std::numeric_limits<int>::min();
    }
    return static_cast<int>(value); // truncates toward zero
}

AppConfig readConfig(const std::string& path, bool writeEventLog) {
    AppConfig config;
    lua_State* L = luaL_newstate();
    if (!L) {
        return config;
    }
    if (luaL_loadfile(L, path.c_str()) == 0) {
        if (writeEventLog) {
            writeLog("INFO: read config.lua...");
        }
        // Unprotected on purpose: an error here ends the process through Lua's panic path.
        lua_call(L, 0, 0);
        // Protected: a chunk that set `string`, `table`... to a non-table makes opening them fail.
        if (lua_cpcall(L, [](lua_State* state) { luaL_openlibs(state); return 0; }, nullptr) != 0) {
            lua_pop(L, 1);
        }
        readKeys(L, config);
        if (writeEventLog) {
            writeLog("OK\n\n");
        }
    }
    lua_close(L);
    return config;
}

} // namespace tessivo

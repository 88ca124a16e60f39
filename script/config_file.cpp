#include "script/config_file.h"

#include "common/math/truncate.h"
#include "platform/event_log/event_log.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

namespace tessivo {
namespace {

// Pushes the global `name`; the caller pops it.
int pushGlobal(lua_State* L, const char* name) {
    lua_getfield(L, LUA_GLOBALSINDEX, name);
    return lua_type(L, -1);
}

int truncatedNumber(lua_State* L) {
    return truncateTowardZero(lua_tonumber(L, -1), BeyondInt32::saturate);
}

void readResolution(lua_State* L, ConfigFileValues& values) {
    // The table is on top of the stack. Values in traversal order: width, then height.
    lua_pushnil(L);
    while (lua_next(L, -2) != 0) {
        if (values.resolution.size() < 2) {
            values.resolution.push_back(lua_type(L, -1) == LUA_TNUMBER ? truncatedNumber(L) : 0);
        }
        lua_pop(L, 1);
    }
}

void readKeys(lua_State* L, ConfigFileValues& values) {
    if (pushGlobal(L, "windowed") == LUA_TBOOLEAN) {
        values.windowed = lua_toboolean(L, -1) != 0;
    }
    lua_pop(L, 1);

    if (pushGlobal(L, "resolution") == LUA_TTABLE) {
        readResolution(L, values);
    }
    lua_pop(L, 1);

    pushGlobal(L, "screenX");
    if (lua_isnumber(L, -1)) {
        values.screenX = truncatedNumber(L);
    }
    lua_pop(L, 1);
    pushGlobal(L, "screenY");
    if (lua_isnumber(L, -1)) {
        values.screenY = truncatedNumber(L);
    }
    lua_pop(L, 1);

    pushGlobal(L, "script");
    if (lua_isstring(L, -1)) {
        std::size_t length = 0;
        const char* text = lua_tolstring(L, -1, &length);
        values.script = std::string(text, length);
    }
    lua_pop(L, 1);

    if (pushGlobal(L, "assetKeySuffix") == LUA_TSTRING) {
        std::size_t length = 0;
        const char* text = lua_tolstring(L, -1, &length);
        values.assetKeySuffix = std::string(text, length);
    }
    lua_pop(L, 1);
}

int openStandardLibraries(lua_State* state) {
    luaL_openlibs(state);
    return 0;
}

} // namespace

ConfigFileValues runConfigFile(const std::string& path, bool writeEventLog) {
    ConfigFileValues values;
    lua_State* L = luaL_newstate();
    if (!L) {
        return values;
    }
    if (luaL_loadfile(L, path.c_str()) == 0) {
        if (writeEventLog) {
            writeLog("INFO: read config.lua...");
        }
        // Unprotected on purpose: an error here ends the process through Lua's panic path.
        lua_call(L, 0, 0);
        // Protected: a chunk that set `string`, `table`... to a non-table makes opening them fail.
        if (lua_cpcall(L, openStandardLibraries, nullptr) != 0) {
            lua_pop(L, 1);
        }
        readKeys(L, values);
        values.ran = true;
        if (writeEventLog) {
            writeLog("OK\n\n");
        }
    }
    lua_close(L);
    return values;
}

} // namespace tessivo

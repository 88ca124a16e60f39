/*
 * Runs the configuration file in a Lua state of its own and copies three globals out; a global
 * that is absent or of an unfit type leaves the default in place.
 */
#include "tools/scene/scene_config.h"

#include "assets/asset_reader.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include <fstream>
#include <iterator>

namespace tessivo::scene_tools {

SceneConfig readSceneConfig(const std::string& path) {
    SceneConfig config;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return config;
    }
    config.found = true;
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    lua_State* L = luaL_newstate();
    if (!L) {
        config.error = "no memory for a Lua state";
        return config;
    }
    // The "@" marks the name as a file's, so Lua's messages begin "config.lua:2:".
    const std::string chunkName = "@" + path;
    if (luaL_loadbuffer(L, text.data(), text.size(), chunkName.c_str()) != 0 || lua_pcall(L, 0, 0, 0) != 0) {
        // Copied into the string before lua_close frees Lua's own.
        config.error = lua_isstring(L, -1) ? lua_tostring(L, -1) : "error";
        lua_close(L);
        return config;
    }
    lua_getglobal(L, "script");
    // lua_isstring also accepts numbers: script = 5 gives "5".
    if (lua_isstring(L, -1)) {
        config.scriptName = std::string(lua_tostring(L, -1)).substr(0, 255);
    }
    lua_pop(L, 1);
    lua_getglobal(L, "assetKeySuffix");
    if (lua_isstring(L, -1)) {
        const std::string suffix = lua_tostring(L, -1);
        if (isValidAssetKeySuffix(suffix)) {
            config.suffix = suffix;
        } else {
            config.badSuffix = suffix;
        }
    }
    lua_getglobal(L, "drawUntextured");
    // Only a real boolean counts; drawUntextured = 1 leaves it false.
    if (lua_isboolean(L, -1)) {
        config.drawUntextured = lua_toboolean(L, -1) != 0;
    }
    lua_close(L);
    return config;
}

} // namespace tessivo::scene_tools

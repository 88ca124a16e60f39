#include "script/script_asset.h"

#include "assets/asset_reader.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

namespace tessivo {

int loadScriptAsset(lua_State* state, const char* path) {
    std::size_t length = 0;
    AssetBlock block = readAsset(path, length);
    if (!block) {
        return -1;
    }
    // The chunk is named by its own text; Lua shows its first line in messages.
    const char* text = reinterpret_cast<const char*>(block.get());
    if (length > 0 && text[0] == LUA_SIGNATURE[0]) {
        // Lua 5.1 trusts precompiled code: a crafted chunk could read and write any memory, and
        // its size fields alone can ask for terabytes. Only source is loaded.
        lua_pushstring(state, "precompiled chunks are not loaded");
        return LUA_ERRSYNTAX;
    }
    return luaL_loadbuffer(state, text, length, text);
}

} // namespace tessivo

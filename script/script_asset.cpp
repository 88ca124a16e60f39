#include "script/script_asset.h"

#include "assets/asset_reader.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include <string>

namespace tessivo {

int loadScriptAsset(lua_State* state, const char* path) {
    std::size_t length = 0;
    AssetBlock block = readAsset(path, length);
    if (!block) {
        return -1;
    }
    const char* text = reinterpret_cast<const char*>(block.get());
    if (length > 0 && text[0] == LUA_SIGNATURE[0]) {
        // Lua 5.1 trusts precompiled code: a crafted chunk could read and write any memory, and
        // its size fields alone can ask for terabytes. Only source is loaded.
        lua_pushfstring(state, "%s: precompiled chunks are not loaded (only Lua source is accepted)", path);
        return LUA_ERRSYNTAX;
    }
    // Named by its file, so that messages read "ar.dat:3: ...".
    const std::string chunkName = std::string("@") + path;
    const int status = luaL_loadbuffer(state, text, length, chunkName.c_str());
    if (status != LUA_ERRSYNTAX || looksLikePlainText(block.get(), length)) {
        return status;
    }
    // Deciphered bytes that are no text: the file was never enciphered, or under another key.
    cipherAssetBytes(assetBaseName(path), assetKeySuffix(), block.get(), length); // the file's own bytes again
    lua_pop(state, 1);
    if (looksLikePlainText(block.get(), length)) {
        lua_pushfstring(state, "%s is plain text, not enciphered: encipher it with tessivo-asset", path);
    } else {
        lua_pushfstring(state,
                        "%s does not decipher to Lua source: enciphered under another file name or asset "
                        "key suffix?",
                        path);
    }
    return status;
}

} // namespace tessivo

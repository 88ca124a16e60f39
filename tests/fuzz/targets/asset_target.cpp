/*
 * Uses the same bytes twice: first as a path from which a base name is cut, then as the content of
 * an enciphered file in the temporary folder. That file is read back and compared with the input,
 * and its path then goes to loadScriptAsset with a fresh Lua state. The target itself never calls
 * the compiled chunk. A file or Lua state that can't be made ends the input with 0, not with a
 * failed check.
 */
#include "assets/asset_reader.h"
#include "script/script_asset.h"
#include "tests/fuzz/targets/fuzz_support.h"
#include "tests/fuzz/targets/fuzz_targets.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include <algorithm>
#include <cstring>
#include <string_view>

namespace tessivo::fuzz {

int fuzzAsset(const std::uint8_t* data, std::size_t size) {
    // The input's first line as a path: its base name is a piece of its last component.
    const std::string_view asPath(reinterpret_cast<const char*>(data), std::min<std::size_t>(size, 300));
    // Without a newline find gives npos and substr keeps the whole view; a leading newline gives
    // an empty line.
    const std::string_view firstLine = asPath.substr(0, asPath.find('\n'));
    const std::string baseName = assetBaseName(firstLine);
    fuzzCheck(baseName.find_first_of("/\\") == std::string::npos, "a base name has no directory");
    fuzzCheck(firstLine.find(baseName) != std::string_view::npos, "a base name is taken from the path");

    const std::string path = writeEncipheredAsset("fuzz.dat", data, size);
    if (path.empty()) {
        return 0;
    }
    std::size_t length = 0;
    AssetBlock block = readAsset(path.c_str(), length);
    fuzzCheck(block != nullptr, "readAsset gives a block for a readable file");
    fuzzCheck(length == size, "readAsset gives every byte of the file");
    // An empty input may come with a null pointer, so memcmp is skipped for it.
    fuzzCheck(size == 0 || std::memcmp(block.get(), data, size) == 0, "deciphering undoes enciphering");
    fuzzCheck(block[length] == 0, "the block ends in one zero byte");
    block.reset();

    lua_State* state = luaL_newstate();
    if (!state) {
        return 0;
    }
    const int top = lua_gettop(state);
    const int status = loadScriptAsset(state, path.c_str());
    fuzzCheck(status >= 0, "a readable file is compiled");
    fuzzCheck(lua_gettop(state) == top + 1, "the chunk or its error message is on the stack");
    fuzzCheck(status == 0 ? lua_isfunction(state, -1) : lua_isstring(state, -1) != 0,
              "a compiled chunk is a function, a failure a message");
    lua_close(state);
    return 0;
}

} // namespace tessivo::fuzz

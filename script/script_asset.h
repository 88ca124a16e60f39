#pragma once
// The Lua chunk loader: a script file is an enciphered asset compiled straight from memory.

struct lua_State;

namespace tessivo {

// Reads, deciphers and compiles a Lua chunk; the chunk is named by its own text.
// Returns -1 when the file gives no block, otherwise luaL_loadbuffer's status (0: the function is
// on the stack; else the error message is). Precompiled (luac) chunks are refused with
// LUA_ERRSYNTAX and "precompiled chunks are not loaded": Lua 5.1 does not check their code.
int loadScriptAsset(lua_State* state, const char* path);

} // namespace tessivo

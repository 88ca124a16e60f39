#pragma once
// The Lua chunk loader: a script file is an enciphered asset compiled straight from memory.

struct lua_State;

namespace tessivo {

// Reads, deciphers and compiles a Lua chunk; the chunk is named by its file ("@" + path), so that
// messages read "ar.dat:3: ...". Returns -1 when the file gives no block (nothing pushed),
// otherwise luaL_loadbuffer's status (0: the function is on the stack; else the error message is).
// Precompiled (luac) chunks are refused with LUA_ERRSYNTAX and a message that says so: Lua 5.1 does
// not check their code. A file that does not decipher to text gives LUA_ERRSYNTAX with a message
// telling a plain (not enciphered) file from one enciphered under another key.
int loadScriptAsset(lua_State* state, const char* path);

} // namespace tessivo

#pragma once
// Protected calls of the script's global functions with debug.traceback as message handler.
#include <lua.hpp>

#include <string>

namespace tessivo {

// Calls the global function `name` with no arguments and no results in a protected call whose
// message handler is debug.traceback (fetched by a raw get). Returns lua_pcall's status; on failure
// errorText receives the handler's text. The stack is left as it was. When the global `debug` is
// not a table the handler is nil, and a failing call yields LUA_ERRERR.
int callGlobalProtected(lua_State* state, const std::string& name, std::string& errorText);

// The longest box text, in bytes.
inline constexpr std::size_t boxTextCapacity = 511;

// prefix followed by detail, cut to boxTextCapacity bytes without splitting a UTF-8 sequence.
std::string boxText(const std::string& prefix, const std::string& detail);

// Shows the modal "lua error:\n%s" box (empty caption) for an error of main or the timer.
void showLuaErrorBox(const std::string& errorText);

} // namespace tessivo

#pragma once
// The script host: the Lua state that runs the main script, its init on a worker thread and its
// main once per frame.
#include <lua.hpp>

#include <atomic>
#include <functional>
#include <optional>
#include <string>

namespace tessivo {

// Exit status of the process when the script's init fails (the status abort() gives on Windows).
inline constexpr int initFailureExitStatus = 3;

// Creates the state, opens the standard libraries, registers AR, loads scriptName through the asset
// reader and runs its chunk unprotected (an error there ends the process with status 1 through
// Lua's panic path; the event log is flushed at exit). Returns the state, owned by the caller
// (closeScriptHost), or null: without memory for a state (nothing logged), or when the script
// cannot be read, deciphered or compiled ("ERROR: Failed to load Lua file\n" logged, state closed).
lua_State* createScriptHost(const std::string& scriptName);

// The script's global `camera` when it passes the string test (a number gives its text), else none.
std::optional<std::string> scriptCameraName(lua_State* state);

// What runInit needs from the application, which owns the window and the session.
struct InitHooks {
    std::function<void(bool)> setWindowTopmost; // true: topmost and shown; false: not topmost
    std::function<void(lua_State*)> endSession; // tears the session down and closes the state
};

// Body of the init worker thread: calls the script's init in a protected call. On success logs
// "INFO: Succeed to initialize\n\n", drops topmost and sets initDone. On failure shows the
// "初期化に失敗" box, logs "ERROR: Lua init Failed\n\n", runs endSession, flushes the log and ends
// the process at once (std::quick_exit) with initFailureExitStatus; it does not return then.
// An init stopped by interruptScript is no failure: a line on standard error says so, initDone is
// set and the thread ends, leaving the session to the shutdown that asked for it.
void runInit(lua_State* state, const InitHooks& hooks, std::atomic<bool>& initDone);

// Stops the script of state at its next instructions with the error "interrupted by a close
// request", and keeps stopping it (a pcall in the script cannot go on looping). Safe to call from
// another thread while the script runs: it only sets the state's hook, as Lua's own interpreter
// does from its signal handler. runInit then returns quietly instead of ending the process.
void interruptScript(lua_State* state);

// Sets the global elapsedTime (raw set) and calls the script's main in a protected call; a failure
// shows the modal "lua error" box. Returns the call's status: 0 on success, else the Lua error code.
int callMain(lua_State* state, float elapsedSeconds);

// Closes the state (null is allowed) and clears the interval timer it may have set.
void closeScriptHost(lua_State* state);

} // namespace tessivo

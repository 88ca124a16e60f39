#pragma once
// The interval timer: setInterval / clearInterval and the periodic call the frame cycle makes.
#include <lua.hpp>

#include <cstdint>
#include <string>

namespace tessivo {

// The one timer of the run, recorded by setInterval.
struct IntervalTimer {
    std::string functionName;      // global function to call; kept whole, however long
    std::int32_t intervalMs = 0;   // period in milliseconds; 0 means no timer
    double elapsedSinceCallMs = 0; // time counted since setInterval or the last call
};

// The timer record; script thread only.
extern IntervalTimer intervalTimer;

// Clears the timer record (session end: a new script starts without timer).
void resetIntervalTimer();

// Called by the frame cycle after main with the frame's elapsed seconds: counts the time and, once
// a whole interval has passed since the last call, calls the named global function once in a
// protected call with debug.traceback as handler. An error shows the "lua error" box as main's
// errors do. Returns the status of the call, 0 when none was due.
int runIntervalTimer(lua_State* state, float elapsedSeconds);

// setInterval(name, interval): records the function name and the interval truncated toward zero
// (0 when that is 0 or less); the count restarts.
int arSetInterval(lua_State* state);

// clearInterval(): stops the timer; arguments are ignored.
int arClearInterval(lua_State* state);

} // namespace tessivo

#include "script/timer_commands.h"

#include "script/ar_library.h"
#include "script/protected_call.h"

#include <cmath>
#include <cstring>

namespace tessivo {
namespace {
constexpr const char* zeroInNameErrorWords = "bad argument(function name holds a zero byte)";
} // namespace

IntervalTimer intervalTimer;

void resetIntervalTimer() {
    intervalTimer = IntervalTimer{};
}

int runIntervalTimer(lua_State* state, float elapsedSeconds) {
    if (intervalTimer.intervalMs <= 0) {
        return 0;
    }
    const double interval = intervalTimer.intervalMs;
    intervalTimer.elapsedSinceCallMs += static_cast<double>(elapsedSeconds) * 1000.0;
    if (intervalTimer.elapsedSinceCallMs < interval) {
        return 0;
    }
    // One call per frame at most; the remainder keeps the cadence, a long stall is not replayed.
    intervalTimer.elapsedSinceCallMs = std::fmod(intervalTimer.elapsedSinceCallMs, interval);
    std::string errorText;
    const int status = callGlobalProtected(state, intervalTimer.functionName, errorText);
    if (status != 0) {
        showLuaErrorBox(errorText);
    }
    return status;
}

int arSetInterval(lua_State* state) {
    requireStringArgument(state, 1);
    requireNumberArguments(state, 2, 2);
    std::size_t length = 0;
    const char* name = lua_tolstring(state, 1, &length);
    const std::int32_t interval = int32Argument(state, 2);
    if (std::memchr(name, '\0', length)) {
        // Such a name would be called as written but shown cut at the zero: refuse it plainly.
        raiseCommandError(state, zeroInNameErrorWords);
    }
    intervalTimer.functionName.assign(name, length);
    intervalTimer.intervalMs = interval > 0 ? interval : 0;
    intervalTimer.elapsedSinceCallMs = 0;
    return 0;
}

int arClearInterval(lua_State*) {
    intervalTimer.intervalMs = 0;
    return 0;
}

} // namespace tessivo

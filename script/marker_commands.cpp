#include "script/marker_commands.h"

#include "tracking/tracking_context.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include <climits>
#include <cmath>
#include <cstdio>

namespace tessivo {
namespace {

// Script number to index, truncated toward zero; values beyond the int range (and NaN) become a
// value no index test accepts instead of an undefined conversion.
int truncatedIndex(lua_Number value) {
    if (!(value > static_cast<lua_Number>(INT_MIN) - 1.0 && value < static_cast<lua_Number>(INT_MAX) + 1.0)) {
        return INT_MIN;
    }
    return static_cast<int>(value);
}

// Raises a fixed error text; never returns (lua_error long-jumps, so callers hold no C++ objects).
int raise(lua_State* state, const char* text) {
    lua_pushstring(state, text);
    return lua_error(state);
}

} // namespace

int arLoadMarker(lua_State* state) {
    TrackingContext& context = trackingContext();
    if (context.registry.full()) {
        return raise(state, "too many markers");
    }
    if (!lua_isstring(state, 1)) {
        return raise(state, "bad arguments(type error)");
    }
    const RegisterResult result = registerMarker(context.registry, lua_tostring(state, 1));
    if (result.status != RegisterStatus::registered) {
        return 0;
    }
    lua_pushnumber(state, result.index);
    return 1;
}

int arSetMarkerVertex(lua_State* state) {
    bool typeError = false;
    for (int argument = 1; argument <= 5; ++argument) {
        if (!lua_isnumber(state, argument)) {
            std::printf("%d\n", argument);
            typeError = true;
        }
    }
    if (typeError) {
        std::fflush(stdout);
        return raise(state, "bad arguments(type error)");
    }
    const int marker = truncatedIndex(lua_tonumber(state, 1));
    const int corner = truncatedIndex(lua_tonumber(state, 2));
    const float x = static_cast<float>(lua_tonumber(state, 3));
    const float y = static_cast<float>(lua_tonumber(state, 4));
    const float z = static_cast<float>(lua_tonumber(state, 5));
    if (!setMarkerVertex(trackingContext().registry, marker, corner, x, y, z)) {
        return raise(state, "bad argument(illegal index)");
    }
    return 0;
}

int arSetThreshold(lua_State* state) {
    if (lua_isnumber(state, 1)) {
        trackingContext().poseErrorThreshold = lua_tonumber(state, 1);
    }
    return 0;
}

} // namespace tessivo

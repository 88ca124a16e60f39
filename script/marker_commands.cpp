/*
 * Lets the script register markers, place their corners and set the pose-error threshold, all on
 * the one shared tracking context. Wrong argument types raise in the first two commands, while the
 * threshold command ignores them.
 */
#include "script/marker_commands.h"

#include "script/ar_library.h"
#include "tracking/tracking_context.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include <cstdio>

namespace tessivo {

int arLoadMarker(lua_State* state) {
    TrackingContext& context = trackingContext();
    if (context.registry.full()) {
        raiseCommandError(state, "too many markers");
    }
    if (!lua_isstring(state, 1)) {
        raiseCommandError(state, typeErrorWords);
    }
    const RegisterResult result = registerMarker(context.registry, lua_tostring(state, 1));
    // With no value returned, an assignment in the script receives nil.
    if (result.status != RegisterStatus::registered) {
        return 0;
    }
    lua_pushnumber(state, result.index);
    return 1;
}

int arSetMarkerVertex(lua_State* state) {
    bool typeError = false;
    // Goes through all five before raising, so nil at positions 2 and 4 prints both numbers.
    for (int argument = 1; argument <= 5; ++argument) {
        if (!lua_isnumber(state, argument)) {
            std::printf("%d\n", argument);
            typeError = true;
        }
    }
    if (typeError) {
        // Flushed before the raise leaves the function, so buffered positions are not held back.
        std::fflush(stdout);
        raiseCommandError(state, typeErrorWords);
    }
    const int marker = int32Argument(state, 1);
    const int corner = int32Argument(state, 2);
    const float x = static_cast<float>(lua_tonumber(state, 3));
    const float y = static_cast<float>(lua_tonumber(state, 4));
    const float z = static_cast<float>(lua_tonumber(state, 5));
    if (!setMarkerVertex(trackingContext().registry, marker, corner, x, y, z)) {
        raiseCommandError(state, indexErrorWords);
    }
    return 0;
}

int arSetThreshold(lua_State* state) {
    // lua_isnumber also accepts numeric strings, so "0.5" sets 0.5.
    if (lua_isnumber(state, 1)) {
        trackingContext().poseErrorThreshold = lua_tonumber(state, 1);
    }
    return 0;
}

} // namespace tessivo

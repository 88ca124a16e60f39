#pragma once
// The AR commands for markers: loadMarker, setMarkerVertex and setThreshold. They check and convert
// their Lua arguments and act on the program's tracking context (tracking/tracking_context.h).
struct lua_State;

namespace tessivo {

// AR.loadMarker(path): "too many markers" when 128 are registered (tested first), "bad arguments(type
// error)" when path is not a string; returns the new marker index, or nothing when the load failed.
int arLoadMarker(lua_State* state);

// AR.setMarkerVertex(marker, corner, x, y, z): prints "%d\n" for each argument position that is not a
// number and raises "bad arguments(type error)"; raises "bad argument(illegal index)" for a marker
// outside the registry or a corner outside 0 ... 3. Returns nothing.
int arSetMarkerVertex(lua_State* state);

// AR.setThreshold(value): sets the pose-error threshold when value is a number; otherwise ignored.
int arSetThreshold(lua_State* state);

} // namespace tessivo

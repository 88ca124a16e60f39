#pragma once
// AR commands that change the scene settings (light and render method).
#include <lua.hpp>

namespace tessivo {

// setLightPosition(x, y, z): sets renderSettings.lightPosition as 32-bit floats.
int arSetLightPosition(lua_State* state);

// setLightDirection(x, y, z): sets renderSettings.lightDirection as 32-bit floats, not normalised.
int arSetLightDirection(lua_State* state);

// setRenderMethod(method): while the figure effect exists, sets the render method to the method
// truncated toward zero; otherwise changes nothing.
int arSetRenderMethod(lua_State* state);

} // namespace tessivo

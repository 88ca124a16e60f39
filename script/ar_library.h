#pragma once
// The AR command library: the registration table and the argument helpers every command file uses.
//
// Commands are Lua C functions that read their arguments from stack positions 1, 2, ... Misuse is
// raised with lua_error, which unwinds with longjmp: a command must raise before it creates any C++
// object with a destructor.
#include "common/math/truncate.h"

#include <lua.hpp>

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace tessivo {

// The 36 command names of the AR table, in registration order.
// clang-format off
inline constexpr std::array<std::string_view, 36> arCommandOrder = {
    "setTexturePath", "move", "rotateX", "rotate", "rotateZ", "setEquip",                          //  1- 6
    "getEquip", "setAnimation", "getAnimation", "getAnimTime", "bindFigure", "animate",            //  7-12
    "setTexture", "checkCollision", "playSound", "loopSound", "stopSound", "getTransfer",          // 13-18
    "getPosition", "getUpVector", "getFrontVector", "getOrigin", "playAnimation", "setThreshold",  // 19-24
    "setLightPosition", "setLightDirection", "setRenderMethod", "newFigure", "loadModel",          // 25-29
    "loadAnimation", "loadTexture", "loadMarker", "setMarkerVertex", "stretchRect",                // 30-34
    "setInterval", "clearInterval",                                                                // 35-36
};
// clang-format on

// One command a command file offers: its AR name and its Lua C function.
struct ArCommand {
    std::string_view name;
    lua_CFunction function;
};

// The commands built into this program (from every command file present), in no particular order.
std::vector<ArCommand> availableArCommands();

// Orders `available` by arCommandOrder, drops names that are not AR commands, and appends the end
// entry {nullptr, nullptr} that luaL_register expects. Names point into static storage.
std::vector<luaL_Reg> makeRegistrationTable(const std::vector<ArCommand>& available);

// Registers the global table AR with every available command (luaL_register); leaves the table on
// the stack, as luaL_register does.
void registerArLibrary(lua_State* state);

// Error words of the commands.
inline constexpr const char* typeErrorWords = "bad arguments(type error)";
inline constexpr const char* figureIndexErrorWords = "bad argument(illegal figure index)";
inline constexpr const char* indexErrorWords = "bad argument(illegal index)";

// Pushes words and raises them as a Lua error; never returns.
[[noreturn]] void raiseCommandError(lua_State* state, const char* words);

// True when argument `index` is a number or a numeric string (lua_isnumber).
inline bool isNumberArgument(lua_State* state, int index) {
    return lua_isnumber(state, index) != 0;
}

// True when argument `index` is a string or a number (lua_isstring).
inline bool isStringArgument(lua_State* state, int index) {
    return lua_isstring(state, index) != 0;
}

// Raises "bad arguments(type error)" unless arguments first..last all pass the number test.
void requireNumberArguments(lua_State* state, int first, int last);

// Raises "bad arguments(type error)" unless argument `index` passes the string test.
void requireStringArgument(lua_State* state, int index);

// Reads argument `index` (already tested) truncated toward zero; NaN and values beyond the int32
// range give INT32_MIN, as the x86 conversion does, which every slot, index and count test refuses.
inline std::int32_t int32Argument(lua_State* state, int index) {
    return truncateTowardZero(lua_tonumber(state, index), BeyondInt32::intMin);
}

// Reads argument `index` (already tested) as a 32-bit float.
inline float floatArgument(lua_State* state, int index) {
    return static_cast<float>(lua_tonumber(state, index));
}

// Degrees to radians as the commands compute them: float(float(degrees) * pi_f / 180.0), the
// product and quotient in double precision with pi as the nearest 32-bit float.
float degreesToRadians(double degrees);

} // namespace tessivo

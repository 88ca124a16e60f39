/*
 * Collects the AR commands into a Lua registration table and supplies the checks and the angle
 * conversion for their arguments. The collected list is looked up name by name in the fixed order
 * of arCommandOrder, and the result goes to luaL_register. Both argument checks fail through
 * raiseCommandError, which unwinds out of the calling command, so nothing after a failed check
 * runs.
 */
#include "script/ar_library.h"

#include "script/figure_commands.h"
#include "script/marker_commands.h"
#include "script/scene_commands.h"
#include "script/sound_commands.h"
#include "script/stamp_commands.h"
#include "script/timer_commands.h"


#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <limits>

namespace tessivo {

// Each command file declares its Lua C functions as tessivo::ar<Command> and adds its entries here;
// the registration table puts them in their places by name.
std::vector<ArCommand> availableArCommands() {
    // Order is free here, but a name spelled differently from its arCommandOrder entry is silently
    // left out of the table.
    std::vector<ArCommand> commands = {
        {"setLightPosition", arSetLightPosition}, {"setLightDirection", arSetLightDirection},
        {"setRenderMethod", arSetRenderMethod},   {"setInterval", arSetInterval},
        {"clearInterval", arClearInterval},       {"playSound", arPlaySound},
        {"loopSound", arLoopSound},               {"stopSound", arStopSound},
        {"stretchRect", arStretchRect},
    };
    commands.push_back({"loadMarker", arLoadMarker});
    commands.push_back({"setMarkerVertex", arSetMarkerVertex});
    commands.push_back({"setThreshold", arSetThreshold});
    const ArCommand figureCommands[] = {
        {"setTexturePath", arSetTexturePath}, {"move", arMove},
        {"rotateX", arRotateX},               {"rotate", arRotate},
        {"rotateZ", arRotateZ},               {"setEquip", arSetEquip},
        {"getEquip", arGetEquip},             {"setAnimation", arSetAnimation},
        {"getAnimation", arGetAnimation},     {"getAnimTime", arGetAnimTime},
        {"bindFigure", arBindFigure},         {"animate", arAnimate},
        {"setTexture", arSetTexture},         {"checkCollision", arCheckCollision},
        {"getTransfer", arGetTransfer},       {"getPosition", arGetPosition},
        {"getUpVector", arGetUpVector},       {"getFrontVector", arGetFrontVector},
        {"getOrigin", arGetOrigin},           {"playAnimation", arPlayAnimation},
        {"newFigure", arNewFigure},           {"loadModel", arLoadModel},
        {"loadAnimation", arLoadAnimation},   {"loadTexture", arLoadTexture},
    };
    commands.insert(commands.end(), std::begin(figureCommands), std::end(figureCommands));
    return commands;
}

std::vector<luaL_Reg> makeRegistrationTable(const std::vector<ArCommand>& available) {
    std::vector<luaL_Reg> table;
    for (std::string_view name : arCommandOrder) {
        // The first match wins, so a later duplicate of a name is ignored.
        auto found = std::find_if(available.begin(), available.end(),
                                  [&](const ArCommand& command) { return command.name == name; });
        if (found != available.end()) {
            // arCommandOrder's views point at string literals, so data() is a terminated text.
            table.push_back({name.data(), found->function});
        }
    }
    // luaL_register stops at the null name; without it the walk would run past the vector's end.
    table.push_back({nullptr, nullptr});
    return table;
}

void registerArLibrary(lua_State* state) {
    // The vector need only outlive the call, since Lua copies the names and function pointers.
    const std::vector<luaL_Reg> table = makeRegistrationTable(availableArCommands());
    luaL_register(state, "AR", table.data());
}

void raiseCommandError(lua_State* state, const char* words) {
    lua_pushstring(state, words);
    lua_error(state);
    std::abort(); // lua_error does not return
}

void requireNumberArguments(lua_State* state, int first, int last) {
    // A missing argument fails the number test too: with first 2 and last 4, a call passing three
    // arguments raises at index 4. If first exceeds last, nothing is checked.
    for (int index = first; index <= last; ++index) {
        if (!isNumberArgument(state, index)) {
            raiseCommandError(state, typeErrorWords);
        }
    }
}

void requireStringArgument(lua_State* state, int index) {
    if (!isStringArgument(state, index)) {
        raiseCommandError(state, typeErrorWords);
    }
}

float degreesToRadians(double degrees) {
    constexpr float pi = 3.1415927f;
    // Degrees are rounded to float first, then widened, so the product of two floats is exact in
    // double and only the division and final cast can round. For example, 180 gives exactly pi as
    // a float.
    return static_cast<float>(static_cast<double>(static_cast<float>(degrees)) * static_cast<double>(pi) /
                              180.0);
}

} // namespace tessivo

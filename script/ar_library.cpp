#include "script/ar_library.h"

#include "script/scene_commands.h"
#include "script/timer_commands.h"

// Command files of other areas join the table when they are part of the build.
#if __has_include("script/marker_commands.h")
#include "script/marker_commands.h"
#define TESSIVO_HAVE_MARKER_COMMANDS 1
#endif

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace tessivo {

std::vector<ArCommand> availableArCommands() {
    // Command files declare their functions either in tessivo or in tessivo::ar.
    using namespace ar;
    std::vector<ArCommand> commands = {
        {"setLightPosition", setLightPosition},
        {"setLightDirection", setLightDirection},
        {"setRenderMethod", setRenderMethod},
        {"setInterval", setInterval},
        {"clearInterval", clearInterval},
    };
#ifdef TESSIVO_HAVE_MARKER_COMMANDS
    commands.push_back({"loadMarker", arLoadMarker});
    commands.push_back({"setMarkerVertex", arSetMarkerVertex});
    commands.push_back({"setThreshold", arSetThreshold});
#endif
    return commands;
}

std::vector<luaL_Reg> makeRegistrationTable(const std::vector<ArCommand>& available) {
    std::vector<luaL_Reg> table;
    for (std::string_view name : arCommandOrder) {
        auto found = std::find_if(available.begin(), available.end(),
                                  [&](const ArCommand& command) { return command.name == name; });
        if (found != available.end()) {
            // arCommandOrder's views point at string literals, so data() is a terminated text.
            table.push_back({name.data(), found->function});
        }
    }
    table.push_back({nullptr, nullptr});
    return table;
}

void registerArLibrary(lua_State* state) {
    const std::vector<luaL_Reg> table = makeRegistrationTable(availableArCommands());
    luaL_register(state, "AR", table.data());
}

void raiseCommandError(lua_State* state, const char* words) {
    lua_pushstring(state, words);
    lua_error(state);
    std::abort(); // lua_error does not return
}

void requireNumberArguments(lua_State* state, int first, int last) {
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

std::int32_t toInt32(double value) {
    // The open interval (INT32_MIN - 1, INT32_MAX + 1) truncates into range.
    constexpr double below = static_cast<double>(std::numeric_limits<std::int32_t>::min()) - 1.0;
    constexpr double above = static_cast<double>(std::numeric_limits<std::int32_t>::max()) + 1.0;
    if (!(value > below && value < above)) {
        return std::numeric_limits<std::int32_t>::min();
    }
    return static_cast<std::int32_t>(value);
}

float degreesToRadians(double degrees) {
    constexpr float pi = 3.1415927f;
    return static_cast<float>(static_cast<double>(static_cast<float>(degrees)) * static_cast<double>(pi) / 180.0);
}

} // namespace tessivo

/*
 * Finds out what a Lua main script asks of the AR table by running it against stubs. dryRunScript
 * puts a pointer to its local Recorder in the Lua registry, where the stubs and the instruction
 * hook find it again. A lookup in AR goes to stubFor, which hands out a recordCall closure, and
 * calling that closure appends to the DryRun's calls. The chunk runs first, then init, then main;
 * a failing stage ends the run, and what was gathered until then is still returned.
 */
#include "tools/scene/script_dry_run.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <string_view>

namespace tessivo::scene_tools {
namespace {

// The size has to follow the list: too many names do not compile, and too few leave empty entries
// that would make isArCommand accept an empty name.
constexpr std::array<std::string_view, 36> arCommands = {
    "setLightPosition", "setLightDirection", "setRenderMethod", "setInterval",   "clearInterval",
    "playSound",        "loopSound",         "stopSound",       "stretchRect",   "loadMarker",
    "setMarkerVertex",  "setThreshold",      "setTexturePath",  "move",          "rotateX",
    "rotate",           "rotateZ",           "setEquip",        "getEquip",      "setAnimation",
    "getAnimation",     "getAnimTime",       "bindFigure",      "animate",       "setTexture",
    "checkCollision",   "getTransfer",       "getPosition",     "getUpVector",   "getFrontVector",
    "getOrigin",        "playAnimation",     "newFigure",       "loadModel",     "loadAnimation",
    "loadTexture"};

// The hook counts in steps of hookInterval and stops above the limit, so step 5000 (50,000,000)
// still passes and step 5001 (50,010,000) raises the error.
constexpr int instructionLimit = 50'000'000;
constexpr int hookInterval = 10'000;

// The record the stubs write to, kept as a light userdata in the registry.
struct Recorder {
    // Borrowed from dryRunScript, whose local result it points to.
    DryRun* run = nullptr;
    int figures = 0;
    int markers = 0;
    int instructions = 0;
};

const char* const recorderKey = "tessivo.dryrun";

// Needs the registry entry that dryRunScript sets before it loads the script.
Recorder& recorderOf(lua_State* L) {
    lua_getfield(L, LUA_REGISTRYINDEX, recorderKey);
    auto* recorder = static_cast<Recorder*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    return *recorder;
}

std::string argumentText(lua_State* L, int index) {
    // lua_type is asked because lua_isstring also accepts numbers, and lua_tostring would turn
    // such a number into a string in its stack slot.
    if (lua_type(L, index) == LUA_TSTRING) {
        return lua_tostring(L, index);
    }
    if (lua_type(L, index) == LUA_TNUMBER) {
        char text[32];
        std::snprintf(text, sizeof text, "%.14g", lua_tonumber(L, index));
        return text;
    }
    return lua_typename(L, lua_type(L, index));
}

// The stub of one command (its name is upvalue 1): records the call, returns what keeps a script
// on its usual path with no marker in view.
int recordCall(lua_State* L) {
    Recorder& recorder = recorderOf(L);
    ArCall call;
    call.command = lua_tostring(L, lua_upvalueindex(1));
    for (int i = 1; i <= lua_gettop(L); ++i) {
        call.args.push_back(argumentText(L, i));
    }
    const std::string command = call.command;
    recorder.run->calls.push_back(std::move(call));
    if (command == "newFigure") {
        // Handles count up from 0 in creation order, so a script that keeps them apart or uses
        // them as table keys works as usual.
        lua_pushnumber(L, recorder.figures++);
        return 1;
    }
    if (command == "loadMarker") {
        lua_pushnumber(L, recorder.markers++);
        return 1;
    }
    if (command == "bindFigure") {
        lua_pushnumber(L, -1);
        return 1;
    }
    if (command == "checkCollision") {
        lua_pushboolean(L, 0);
        return 1;
    }
    if (command == "getEquip" || command == "getAnimTime") {
        lua_pushnumber(L, 0);
        return 1;
    }
    if (command == "getAnimation") {
        lua_pushstring(L, "");
        return 1;
    }
    // Catches the remaining getters, which give three zeros. getEquip, getAnimTime and
    // getAnimation share the prefix and must be handled before this test.
    if (command.rfind("get", 0) == 0) {
        for (int i = 0; i < 3; ++i) {
            lua_pushnumber(L, 0);
        }
        return 3;
    }
    return 0;
}

// AR's __index: a stub for any name, the unknown ones noted.
int stubFor(lua_State* L) {
    const char* name = luaL_checkstring(L, 2);
    if (!isArCommand(name)) {
        auto& unknown = recorderOf(L).run->unknownCommands;
        if (std::find(unknown.begin(), unknown.end(), name) == unknown.end()) {
            unknown.push_back(name);
        }
    }
    lua_pushstring(L, name);
    lua_pushcclosure(L, recordCall, 1);
    return 1;
}

int ignorePrint(lua_State*) {
    return 0;
}

void stopLongRuns(lua_State* L, lua_Debug*) {
    Recorder& recorder = recorderOf(L);
    recorder.instructions += hookInterval;
    if (recorder.instructions > instructionLimit) {
        // Raised as a Lua error, this unwinds to the lua_pcall around the running stage and ends
        // up in that stage's error text.
        luaL_error(L, "stopped after %d instructions (an endless loop?)", instructionLimit);
    }
}

// Calls the global function name with debug.traceback as handler; returns the error text or "".
std::string callGlobal(lua_State* L, const char* name) {
    // Gives init and main a full budget each instead of what the previous stage left.
    recorderOf(L).instructions = 0;
    // The script may have removed debug or replaced it by a value that is no table.
    lua_getglobal(L, "debug");
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, "traceback");
        lua_remove(L, -2);
    }
    // Whatever was found, one stack slot remains: the traceback function or nil. With nil the
    // handler index is 0, and the message comes without a traceback. The last lua_pop removes this
    // slot on both paths.
    if (!lua_isfunction(L, -1)) {
        lua_pop(L, 1);
        lua_pushnil(L);
    }
    const int handler = lua_isnil(L, -1) ? 0 : lua_gettop(L);
    lua_getglobal(L, name);
    std::string error;
    if (lua_pcall(L, 0, 0, handler) != 0) {
        error = lua_isstring(L, -1) ? lua_tostring(L, -1) : "(error object is not a string)";
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return error;
}

struct StateClose {
    void operator()(lua_State* L) const { lua_close(L); }
};

} // namespace

bool isArCommand(const std::string& name) {
    return std::find(arCommands.begin(), arCommands.end(), name) != arCommands.end();
}

DryRun dryRunScript(const std::string& source, const std::string& chunkName) {
    DryRun run;
    std::unique_ptr<lua_State, StateClose> owner(luaL_newstate());
    lua_State* L = owner.get();
    if (!L) {
        run.compileError = "no memory for a Lua state";
        return run;
    }
    luaL_openlibs(L);
    Recorder recorder;
    recorder.run = &run;
    lua_pushlightuserdata(L, &recorder);
    lua_setfield(L, LUA_REGISTRYINDEX, recorderKey);
    lua_pushcfunction(L, ignorePrint);
    lua_setglobal(L, "print");
    lua_newtable(L);
    lua_newtable(L);
    lua_pushcfunction(L, stubFor);
    lua_setfield(L, -2, "__index");
    lua_setmetatable(L, -2);
    lua_setglobal(L, "AR");

    // The leading @ tells Lua that the chunk name is a file name, which gives messages like
    // ar.lua:3: instead of quoting the source.
    const std::string name = "@" + chunkName;
    if (luaL_loadbuffer(L, source.data(), source.size(), name.c_str()) != 0) {
        run.compileError = lua_tostring(L, -1);
        return run;
    }
    run.compiled = true;
    lua_sethook(L, stopLongRuns, LUA_MASKCOUNT, hookInterval);
    if (lua_pcall(L, 0, 0, 0) != 0) {
        run.chunkError = lua_tostring(L, -1) ? lua_tostring(L, -1) : "(error object is not a string)";
        return run;
    }
    // Read between the chunk and init, so a camera that is assigned only inside init is not seen.
    lua_getglobal(L, "camera");
    if (lua_isstring(L, -1)) {
        run.hasCamera = true;
        run.camera = lua_tostring(L, -1);
    }
    lua_pop(L, 1);
    lua_getglobal(L, "init");
    run.hasInit = lua_isfunction(L, -1);
    lua_pop(L, 1);
    lua_getglobal(L, "main");
    run.hasMain = lua_isfunction(L, -1);
    lua_pop(L, 1);
    if (run.hasInit) {
        run.initError = callGlobal(L, "init");
    }
    // initError is also empty when there is no init, so main then runs directly; after a failed
    // init it is skipped.
    if (run.hasMain && run.initError.empty()) {
        lua_pushnumber(L, 0);
        lua_setglobal(L, "elapsedTime");
        run.mainError = callGlobal(L, "main");
    }
    return run;
}

} // namespace tessivo::scene_tools

// The demo's main script: it compiles, names only AR commands that exist, names only files the scene
// ships, and plays its scene through: over frames of a recording AR table whose collision answers
// by the figures' distance, the walker sets off, touches the jumper once (one "boing", one jump),
// walks back and sets off again.
#include "demo_test_support.h"

#include "script/ar_library.h"

#include <lua.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <set>

namespace tessivo {
namespace {

std::string scriptSource() {
    return demo_testing::readPlainFile(std::string(TESSIVO_SOURCE_DIR) + "/examples/demo/ar.lua");
}

// One recorded command call: its name and its arguments as text.
struct Call {
    std::string name;
    std::vector<std::string> arguments;
    int frame = -1;
};

// What the recording AR table keeps and answers with.
struct Recorder {
    std::vector<Call> calls;
    int frame = -1;
    int figures = 0;
    int markers = 0;
    std::map<int, double> figureX; // offset along the table's x from move
    // Collision: two figures touch when their offsets are this close (two creatures' spheres).
    double touchDistance = 70.0;
};

Recorder* recorderOf(lua_State* state) {
    return static_cast<Recorder*>(lua_touserdata(state, lua_upvalueindex(1)));
}

int recordCall(lua_State* state) {
    Recorder& recorder = *recorderOf(state);
    const std::string name = lua_tostring(state, lua_upvalueindex(2));
    Call call{name, {}, recorder.frame};
    for (int i = 1; i <= lua_gettop(state); ++i) {
        const char* text = lua_tostring(state, i);
        call.arguments.push_back(text ? text : lua_typename(state, lua_type(state, i)));
    }
    recorder.calls.push_back(call);
    if (name == "newFigure") {
        lua_pushnumber(state, recorder.figures++);
        return 1;
    }
    if (name == "loadMarker") {
        lua_pushnumber(state, recorder.markers++);
        return 1;
    }
    if (name == "move") {
        recorder.figureX[static_cast<int>(lua_tonumber(state, 1))] += lua_tonumber(state, 2);
        return 0;
    }
    if (name == "bindFigure") {
        const bool allMarkers =
            lua_gettop(state) >= 2 && std::all_of(call.arguments.begin() + 1, call.arguments.end(),
                                                  [](const std::string& a) { return a != "nil"; });
        lua_pushnumber(state, allMarkers ? 0.8 : -1.0);
        return 1;
    }
    if (name == "checkCollision") {
        const double a = recorder.figureX[static_cast<int>(lua_tonumber(state, 1))];
        const double b = recorder.figureX[static_cast<int>(lua_tonumber(state, 3))];
        lua_pushboolean(state, std::abs(a - b) <= recorder.touchDistance);
        return 1;
    }
    if (name == "getOrigin" || name == "getPosition" || name == "getTransfer") {
        lua_pushnumber(state, 0);
        lua_pushnumber(state, -20);
        lua_pushnumber(state, 700);
        return 3;
    }
    if (name == "getUpVector" || name == "getFrontVector") {
        lua_pushnumber(state, 0);
        lua_pushnumber(state, 0.7);
        lua_pushnumber(state, name == "getUpVector" ? -0.7 : 0.7);
        return 3;
    }
    return 0;
}

// AR with every one of the 36 commands (or those of `only`) recording its calls; no other field.
void installRecordingLibrary(lua_State* state, Recorder& recorder,
                             const std::set<std::string_view>* only = nullptr) {
    lua_newtable(state);
    for (std::string_view name : arCommandOrder) {
        if (only && !only->count(name)) {
            continue;
        }
        lua_pushlstring(state, name.data(), name.size());
        lua_pushlightuserdata(state, &recorder);
        lua_pushlstring(state, name.data(), name.size());
        lua_pushcclosure(state, recordCall, 2);
        lua_settable(state, -3);
    }
    lua_setglobal(state, "AR");
}

struct LuaClose {
    void operator()(lua_State* state) const { lua_close(state); }
};

void callGlobal(lua_State* state, const char* name) {
    lua_getglobal(state, name);
    ASSERT_TRUE(lua_isfunction(state, -1)) << name << " is no function";
    ASSERT_EQ(lua_pcall(state, 0, 0, 0), 0) << lua_tostring(state, -1);
}

std::vector<const Call*> callsNamed(const Recorder& recorder, const std::string& name) {
    std::vector<const Call*> found;
    for (const Call& call : recorder.calls) {
        if (call.name == name) {
            found.push_back(&call);
        }
    }
    return found;
}

TEST(DemoScript, CompilesAndChoosesTheBundledClip) {
    const std::string source = scriptSource();
    std::unique_ptr<lua_State, LuaClose> state(luaL_newstate());
    luaL_openlibs(state.get());
    lua_newtable(state.get()); // the host always offers AR, here without commands
    lua_setglobal(state.get(), "AR");
    ASSERT_EQ(luaL_loadbuffer(state.get(), source.data(), source.size(), "ar.lua"), 0)
        << lua_tostring(state.get(), -1);
    ASSERT_EQ(lua_pcall(state.get(), 0, 0, 0), 0) << lua_tostring(state.get(), -1);
    lua_getglobal(state.get(), "camera");
    ASSERT_TRUE(lua_isstring(state.get(), -1));
    const std::string camera = lua_tostring(state.get(), -1);
    ASSERT_EQ(camera.rfind("clip:", 0), 0u);
    // The pattern's first frame is in the scene, at the rate the clip was made for.
    const std::string pattern = camera.substr(5, camera.find('@') - 5);
    char first[256];
    std::snprintf(first, sizeof first, pattern.c_str(), 0);
    EXPECT_TRUE(std::filesystem::exists(demo_testing::scenePath(first))) << first;
    EXPECT_EQ(camera.substr(camera.find('@')), "@30");
}

TEST(DemoScript, PlaysItsSceneThroughOverTheArCommands) {
    const std::string source = scriptSource();
    std::unique_ptr<lua_State, LuaClose> owner(luaL_newstate());
    lua_State* state = owner.get();
    luaL_openlibs(state);
    Recorder recorder;
    installRecordingLibrary(state, recorder);
    ASSERT_EQ(luaL_loadbuffer(state, source.data(), source.size(), "ar.lua"), 0);
    ASSERT_EQ(lua_pcall(state, 0, 0, 0), 0) << lua_tostring(state, -1);
    callGlobal(state, "init");

    // Every file the script names is in the scene.
    for (const Call& call : recorder.calls) {
        for (const std::string& argument : call.arguments) {
            const std::string extension = std::filesystem::path(argument).extension().string();
            if (extension == ".png" || extension == ".x" || extension == ".wav" || extension == ".bmp") {
                EXPECT_TRUE(std::filesystem::exists(demo_testing::scenePath(argument)))
                    << call.name << " " << argument;
            }
        }
    }
    ASSERT_EQ(callsNamed(recorder, "loadMarker").size(), 2u);
    EXPECT_EQ(callsNamed(recorder, "setMarkerVertex").size(), 8u);
    ASSERT_EQ(callsNamed(recorder, "setRenderMethod").size(), 1u);
    EXPECT_EQ(callsNamed(recorder, "setRenderMethod")[0]->arguments[0], "1");
    ASSERT_EQ(callsNamed(recorder, "loopSound").size(), 1u);
    ASSERT_EQ(callsNamed(recorder, "setInterval").size(), 1u);
    const Call interval = *callsNamed(recorder, "setInterval")[0];
    const int framesPerTick = static_cast<int>(std::stod(interval.arguments.at(1)) / (1000.0 / 30.0));
    ASSERT_GT(framesPerTick, 0);

    // Fourteen seconds at 30 frames a second (two walks out), the interval function called as the
    // frame cycle does.
    constexpr int frames = 420;
    for (int frame = 0; frame < frames; ++frame) {
        recorder.frame = frame;
        lua_pushnumber(state, 1.0 / 30.0);
        lua_setglobal(state, "elapsedTime");
        callGlobal(state, "main");
        if ((frame + 1) % framesPerTick == 0) {
            callGlobal(state, interval.arguments[0].c_str());
        }
    }

    const auto boings = callsNamed(recorder, "playSound");
    std::vector<int> boingFrames;
    for (const Call* call : boings) {
        if (call->arguments.at(1) == "boing.wav") {
            boingFrames.push_back(call->frame);
        }
    }
    // Figures 0 and 1 are the creatures, 160 apart; the walker covers 40 a second after a second's rest.
    ASSERT_EQ(boingFrames.size(), 2u) << "one touch on each trip out within fourteen seconds";
    const double firstTouch = 1.0 + (160.0 - recorder.touchDistance) / 40.0;
    EXPECT_NEAR(boingFrames[0] / 30.0, firstTouch, 2.0 / 30.0);
    const auto jumps = callsNamed(recorder, "playAnimation");
    ASSERT_EQ(jumps.size(), 2u);
    EXPECT_EQ(jumps[0]->arguments.at(1), "Jump");
    EXPECT_EQ(jumps[0]->frame, boingFrames[0]);
    // Each bind of the crate names both markers.
    for (const Call* call : callsNamed(recorder, "bindFigure")) {
        if (call->arguments[0] == "2") {
            EXPECT_EQ(call->arguments.size(), 3u);
        }
    }
    EXPECT_EQ(callsNamed(recorder, "stretchRect").size(), frames + 1u) << "the title once, the logo every frame";
    EXPECT_EQ(callsNamed(recorder, "setLightPosition").size(), static_cast<std::size_t>(frames));
    EXPECT_EQ(std::count_if(boings.begin(), boings.end(),
                            [](const Call* c) { return c->arguments.at(1) == "tick.wav"; }),
              frames / framesPerTick);
}

} // namespace
} // namespace tessivo

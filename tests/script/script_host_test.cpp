/*
 * Exercises the life of a script host: building it from an enciphered ar.dat, running init,
 * calling main frame after frame, reading the camera name and reporting errors. The script and the
 * log are found by relative names, so the fixture makes a temporary folder the current directory.
 * Message boxes are suppressed and their text is read from standard error instead. Failures that
 * end the process run in death tests, which leave their trace in ar.log for the parent to read.
 */
#include "script/script_host.h"

#include "platform/event_log/event_log.h"
#include "platform/message_box/message_box.h"
#include "script/protected_call.h"
#include "tests/script/script_test_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <thread>
#include <vector>

#include <unistd.h>

namespace tessivo {
namespace {

// Each test runs in a fresh scene folder that is the current directory and gets a fresh ar.log.
class ScriptHost : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(folder_.path());
        writeLog("", false); // closes a log left open elsewhere; the next write starts ar.log here
        setMessageBoxesSuppressed(true);
    }
    // The order matters: the host is closed first, then the log, and the process leaves the folder
    // before folder_ is destroyed.
    void TearDown() override {
        if (state_) {
            closeScriptHost(state_);
        }
        writeLog("", false);
        std::filesystem::current_path(previous_);
    }

    // Writes the script as the enciphered ar.dat and builds a host on it (asserting success).
    lua_State* host(const std::string& source) {
        test::writeAsset("ar.dat", source);
        // state_ holds one host at a time. A test that builds several must close each one and set
        // state_ to nullptr before the next call, or TearDown could no longer reach the earlier
        // state.
        state_ = createScriptHost("ar.dat");
        EXPECT_NE(state_, nullptr);
        return state_;
    }

    // Closes the log and returns what it holds.
    std::string logText() {
        // Closing comes first so that the file holds what was written; the next write after this
        // starts a new log.
        writeLog("", false);
        return test::readTextFile("ar.log");
    }

    test::TempFolder folder_;
    std::filesystem::path previous_;
    lua_State* state_ = nullptr;
};

TEST_F(ScriptHost, MainCallsLeaveTheStackAsItWas) {
    struct Case {
        const char* script;
        int status;
    };
    // The error handler matters only when main fails. With debug removed a clean main still
    // returns 0, while a failing one makes Lua call a handler that cannot be called, which gives
    // LUA_ERRERR in place of LUA_ERRRUN.
    const Case cases[] = {
        {"function main() end", 0},
        {"function main() error('every frame') end", LUA_ERRRUN},
        {"-- no main", LUA_ERRRUN},
        {"debug = nil; function main() end", 0},
        {"debug = nil; function main() error('no handler') end", LUA_ERRERR},
        {"debug.traceback = 5; function main() error('bad handler') end", LUA_ERRERR},
    };
    for (const Case& c : cases) {
        lua_State* state = host(c.script);
        ASSERT_NE(state, nullptr);
        const int top = lua_gettop(state);
        ::testing::internal::CaptureStderr();
        // A single slot left behind by each call would put the top 100 higher at the end of the
        // loop.
        for (int frame = 0; frame < 100; ++frame) {
            ASSERT_EQ(callMain(state, 0.016f), c.status) << c.script;
        }
        ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(lua_gettop(state), top) << c.script;
        closeScriptHost(state);
        // TearDown closes any state_ that is not null, so leaving the pointer here would close the
        // same state twice.
        state_ = nullptr;
    }
}

TEST_F(ScriptHost, ElapsedTimeIsRawSetBeforeEveryCall) {
    // A guard on the globals table fails any ordinary assignment of a new elapsedTime.
    lua_State* state = host(R"(
        seen = {}
        function main() seen[#seen + 1] = elapsedTime; elapsedTime = 999 end
        setmetatable(_G, {__newindex = function(t, k, v)
            if k == "elapsedTime" then error("ordinary assignment") end
            rawset(t, k, v)
        end}))");
    // 1/60 has no exact binary form, so its float and double values differ; the comparison below
    // would notice a frame time computed again in double precision.
    const float frames[] = {0.25f, 0.5f, 1.0f / 60.0f};
    for (float seconds : frames) {
        ASSERT_EQ(callMain(state, seconds), 0);
    }
    lua_getglobal(state, "seen");
    ASSERT_EQ(lua_objlen(state, -1), 3u);
    for (int i = 0; i < 3; ++i) {
        // Lua arrays start at 1, so frames[0] is compared with seen[1].
        lua_rawgeti(state, -1, i + 1);
        // The 32-bit frame time widened exactly, not 999 from the previous call.
        EXPECT_EQ(lua_tonumber(state, -1), static_cast<double>(frames[i]));
        lua_pop(state, 1);
    }
    lua_pop(state, 1);
}

TEST_F(ScriptHost, MissingMainShowsTheLuaErrorBoxEveryFrame) {
    lua_State* state = host("x = 1");
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(callMain(state, 0.1f), LUA_ERRRUN);
    EXPECT_EQ(callMain(state, 0.1f), LUA_ERRRUN);
    const std::string shown = ::testing::internal::GetCapturedStderr();
    // Empty caption line, then the text.
    const std::string box = "\nlua error:\nattempt to call a nil value\nstack traceback:";
    const std::size_t first = shown.find(box);
    // Position 0 means that nothing was printed before the first box; the next search starts one
    // byte later and so has to find the box of the second call.
    ASSERT_EQ(first, 0u) << shown;
    EXPECT_NE(shown.find(box, first + 1), std::string::npos) << shown;
}

TEST_F(ScriptHost, ErrorTextCarriesTheTraceback) {
    lua_State* state = host("function deep() error('deep failure') end\nfunction main() deep() end");
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(callMain(state, 0.1f), LUA_ERRRUN);
    const std::string shown = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(shown.find("deep failure\nstack traceback:"), std::string::npos) << shown;
    // The name deep can appear only if the traceback is taken while the failing calls are still on
    // the stack, before the protected call unwinds them.
    EXPECT_NE(shown.find("in function 'deep'"), std::string::npos) << shown;
}

TEST_F(ScriptHost, LongErrorTextsAreCutAtACharacterBoundary) {
    // Level 0 keeps Lua from putting a script position before the message, so the three-byte
    // characters start right after the heading. The message is 1200 bytes long, well over the
    // limit.
    lua_State* state = host("function main() error(string.rep('\\227\\129\\130', 400), 0) end"); // "あ" x 400
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(callMain(state, 0.1f), LUA_ERRRUN);
    const std::string shown = ::testing::internal::GetCapturedStderr();
    // The size is unsigned, so with fewer than two bytes the subtraction below would wrap round.
    ASSERT_GE(shown.size(), 2u);
    const std::string text = shown.substr(1, shown.size() - 2); // caption line "", text, "\n"
    // "lua error:\n" is 11 bytes; 166 whole three-byte characters fit in the remaining 500.
    EXPECT_EQ(text.size(), 11u + 166u * 3u);
    EXPECT_EQ(text.substr(text.size() - 3), "\xE3\x81\x82");
}

TEST(BoxText, CutsAt511BytesWithoutSplittingACharacter) {
    struct Case {
        std::string detail;
        std::size_t expectedSize;
    };
    // The prefix "pre: " takes 5 of the 511 bytes, so 506 letters fill the text exactly. In the
    // last case 5 + 505 = 510 bytes are used and the three-byte character would end at 513, so it
    // is left out whole.
    const Case cases[] = {
        {"short", 10},
        {std::string(600, 'x'), 511},
        {std::string(506, 'x'), 511},
        {std::string(504, 'x') + "\xC3\xA9", 511}, // the two-byte character ends at byte 511
        {std::string(505, 'x') + "\xC3\xA9", 510}, // it would end at byte 512: dropped whole
        {std::string(506, 'x') + "\xC3\xA9", 511}, // the cut falls just before its lead byte
        {std::string(505, 'x') + "\xE3\x81\x82", 510},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(boxText("pre: ", c.detail).size(), c.expectedSize) << c.detail.size();
    }
}

TEST_F(ScriptHost, CameraGlobalPassesTheStringTest) {
    struct Case {
        const char* script;
        std::optional<std::string> name;
    };
    // Lua's string test accepts numbers as well, so 5 is read as "5"; booleans, tables and an
    // absent global give no name.
    const Case cases[] = {
        {"camera = 'USB Camera: HD'", "USB Camera: HD"},
        {"camera = 5", "5"},
        {"camera = 1.5", "1.5"},
        {"camera = '12'", "12"},
        {"camera = true", std::nullopt},
        {"camera = {}", std::nullopt},
        {"-- no camera", std::nullopt},
    };
    for (const Case& c : cases) {
        lua_State* state = host(c.script);
        const int top = lua_gettop(state);
        EXPECT_EQ(scriptCameraName(state), c.name) << c.script;
        EXPECT_EQ(lua_gettop(state), top);
        closeScriptHost(state);
        state_ = nullptr;
    }
    // The read converts a copy: a numeric global stays a number.
    lua_State* state = host("camera = 5");
    scriptCameraName(state);
    lua_getglobal(state, "camera");
    EXPECT_EQ(lua_type(state, -1), LUA_TNUMBER);
    lua_pop(state, 1);
}

TEST_F(ScriptHost, UnreadableScriptsFailWithTheLogLineAndTheirReason) {
    // The specified line stays; the reason follows it in the log and on standard error.
    struct Case {
        const char* what;
        std::function<void()> prepare;
        std::string reason;
    };
    // The path is taken from the current directory, since its resolved form can differ from
    // folder_.path() when a symbolic link leads there.
    const std::string folder = std::filesystem::current_path().string();
    const Case cases[] = {
        {"missing file", [] {},
         "cannot read the main script ar.dat in " + folder + " (missing, not a file, or a name of 260 bytes or more)"},
        {"not enciphered", [] { std::ofstream("ar.dat") << "function init() end"; },
         "ar.dat is plain text, not enciphered: encipher it with tessivo-asset"},
        {"syntax error", [] { test::writeAsset("ar.dat", "x = 1\nfunction init("); },
         "ar.dat:2: <name> or '...' expected near '<eof>'"},
        {"precompiled", [] { test::writeAsset("ar.dat", "\x1bLua\x51\x00"); },
         "ar.dat: precompiled chunks are not loaded (only Lua source is accepted)"},
    };
    for (const Case& c : cases) {
        // Both the script and the log of the case before must go before prepare runs, or the exact
        // comparison of the log would see old lines.
        std::filesystem::remove("ar.dat");
        writeLog("", false);
        c.prepare();
        testing::internal::CaptureStderr();
        EXPECT_EQ(createScriptHost("ar.dat"), nullptr) << c.what;
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(logText(), "ERROR: Failed to load Lua file\nERROR: " + c.reason + "\n") << c.what;
        EXPECT_EQ(err, "tessivo: " + c.reason + "\n") << c.what;
    }
}

TEST_F(ScriptHost, ChunkErrorEndsTheProcessWithStatusOneAndAFlushedLog) {
    test::writeAsset("ar.dat", "x = 1\nerror('chunk failed')\nfunction init() end");
    // The statement runs in a child process, so the exit does not end the test program, but the
    // child writes to the same folder and the parent can read its log.
    EXPECT_EXIT(
        {
            writeLog("INFO: Start to load Lua file(ar.dat)\n");
            createScriptHost("ar.dat");
        },
        ::testing::ExitedWithCode(1), "chunk failed");
    // The line must have reached the file although the process ended inside createScriptHost, with
    // no chance for the caller to close the log.
    EXPECT_EQ(test::readTextFile("ar.log"), "INFO: Start to load Lua file(ar.dat)\n");
}

TEST_F(ScriptHost, InitFailureEndsTheSessionAndTheProcess) {
    const char* scripts[] = {"-- no init", "function init() error('init failed') end"};
    for (const char* script : scripts) {
        lua_State* state = host(script);
        // Closes the log in the parent so that the child starts a new one for each script.
        writeLog("", false);
        InitHooks hooks;
        // The hooks report through the log because a variable changed in the child would stay
        // unchanged in the parent.
        hooks.setWindowTopmost = [](bool topmost) { writeLog(topmost ? "topmost on\n" : "topmost off\n"); };
        hooks.endSession = [](lua_State* ending) {
            writeLog("session ended\n");
            closeScriptHost(ending);
        };
        std::atomic<bool> initDone{false};
        EXPECT_EXIT(runInit(state, hooks, initDone), ::testing::ExitedWithCode(initFailureExitStatus),
                    "Error\n初期化に失敗:\n.*stack traceback:")
            << script;
        // No "topmost off" line is expected here, unlike after a successful init. The order also
        // shows that the error is logged before the session ends.
        EXPECT_EQ(test::readTextFile("ar.log"), "topmost on\nERROR: Lua init Failed\n\nsession ended\n")
            << script;
        // The child closed its own copy of the state; the parent's copy is still open.
        closeScriptHost(state);
        state_ = nullptr;
    }
}

TEST_F(ScriptHost, InitOnAWorkerThreadSetsInitDone) {
    lua_State* state = host("function init() loaded = 'yes' end");
    const int top = lua_gettop(state);
    std::vector<bool> topmost;
    InitHooks hooks;
    hooks.setWindowTopmost = [&](bool on) { topmost.push_back(on); };
    hooks.endSession = [](lua_State*) { FAIL() << "endSession after a successful init"; };
    std::atomic<bool> initDone{false};
    // std::thread copies its arguments, and an atomic cannot be copied, so hooks and initDone are
    // passed through reference wrappers.
    std::thread worker(runInit, state, std::cref(hooks), std::ref(initDone));
    // The Lua state and topmost have no lock; joining first makes it sound to read them on this
    // thread.
    worker.join();
    EXPECT_TRUE(initDone.load());
    EXPECT_EQ(topmost, (std::vector<bool>{true, false}));
    EXPECT_EQ(lua_gettop(state), top);
    lua_getglobal(state, "loaded");
    EXPECT_STREQ(lua_tostring(state, -1), "yes");
    lua_pop(state, 1);
    EXPECT_EQ(logText(), "INFO: Succeed to initialize\n\n");
}

} // namespace
} // namespace tessivo

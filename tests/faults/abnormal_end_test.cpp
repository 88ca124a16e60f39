// Every abnormal end keeps the event log: lines written just before the end, still in the stdio
// buffer, reach the file.
#include "tests/faults/fault_support.h"

#include "platform/event_log/event_log.h"
#include "script/script_host.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <unistd.h>

#include <string>
#include <vector>

namespace tessivo::test {
namespace {

TEST(AbnormalEnd, FailedInitEndsWithStatusThreeAndItsLogLinesOnDisk) {
    TESSIVO_REQUIRE_DISPLAY();
    struct Case {
        const char* name;
        const char* init;
    };
    const Case cases[] = {
        {"init raises", "function init() AR.loadMarker('missing.png') error('init breaks') end\n"},
        {"init is no function", "AR.loadMarker('missing.png')\ninit = 42\n"},
    };
    for (const Case& c : cases) {
        const SceneDir scene(faultConfig, std::string(c.init) + "function main() end\n");
        const RunResult run = scene.run({"-quitafterframe:5"});
        ASSERT_TRUE(run.exited) << c.name << "\n" << run.err;
        EXPECT_EQ(run.exitCode, initFailureExitStatus) << c.name;
        const std::vector<std::string> lines = scene.log();
        // The warning written with the log kept open, then the failure line right before the end.
        const int warning = findLine(lines, "WARNING: Failed to load missing.png");
        EXPECT_GE(warning, 0) << c.name;
        EXPECT_GT(findLine(lines, "ERROR: Lua init Failed"), warning) << c.name;
        EXPECT_LT(findLine(lines, "Application exit gracefully"), 0) << c.name;
    }
}

TEST(AbnormalEnd, ErrorInTheMainChunkKeepsTheLinesWrittenJustBefore) {
    TESSIVO_REQUIRE_DISPLAY();
    const SceneDir scene(faultConfig, "AR.loadMarker('missing.png')\nerror('chunk breaks')\n");
    const RunResult run = scene.run({"-quitafterframe:5"});
    ASSERT_TRUE(run.exited) << run.err;
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(contains(run.err, "chunk breaks")) << run.err;
    const std::vector<std::string> lines = scene.log();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "WARNING: Failed to load missing.png");
}

// "marker detection error" needs an allocation to fail inside tracking, which a run cannot
// arrange; the path it takes is raising on the script state outside any protected call.
TEST(AbnormalEnd, ErrorRaisedOutsideAProtectedCallEndsWithStatusOneAndFlushedLog) {
    // The child forks from here (the "fast" style), so it writes into this test's folder.
    GTEST_FLAG_SET(death_test_style, "fast");
    TempDir scene;
    ASSERT_TRUE(writeEncipheredFile(scene.file("ar.dat"), emptyMainScript));
    const auto raiseOutsideProtection = [&] {
        if (chdir(scene.path().c_str()) != 0) {
            std::_Exit(99);
        }
        writeLog("CATS: How are you gentlemen !!\n");
        lua_State* state = createScriptHost("ar.dat");
        if (!state) {
            std::_Exit(98);
        }
        writeLog("INFO: Rener Loop 0\n");
        luaL_error(state, "marker detection error");
        std::_Exit(97); // not reached: the panic path ends the process
    };
    EXPECT_EXIT(raiseOutsideProtection(), testing::ExitedWithCode(1), "marker detection error");
    const std::vector<std::string> lines = readLogLines(scene.path());
    const std::vector<std::string> expected{"CATS: How are you gentlemen !!", "INFO: Rener Loop 0"};
    EXPECT_EQ(lines, expected);
}

} // namespace
} // namespace tessivo::test

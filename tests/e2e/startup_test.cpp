// The real tessivo binary started in scene folders: start-up, config.lua, the event log, the window.
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

namespace tessivo::test {
namespace {

const std::string firstLine = "CATS: How are you gentlemen !!";
const std::string lastLine = "Application exit gracefully";

// Without a video driver no window and no device can be made: the run ends right after start-up.
const std::vector<std::string> noDisplay{"DISPLAY=", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER=none"};

TEST(Startup, AFirstArgumentThatIsAFolderNamesTheWorkingDirectory) {
    struct Case {
        const char* name;
        std::vector<std::string> args; // "SCENE" stands for the scene folder
        bool sceneConfigRead;
    };
    const Case cases[] = {
        {"none", {}, false},
        {"switch first", {"-windowed", "SCENE"}, false},
        {"folder alone", {"SCENE"}, true},
        {"folder and one switch", {"SCENE", "-windowed"}, true},
        {"folder and two switches", {"SCENE", "-windowed", "-noerrormsgboxes"}, true},
    };
    for (const Case& c : cases) {
        TempDir start;
        TempDir scene;
        ASSERT_TRUE(writeTextFile(scene.file("config.lua"), "resolution = {320, 240}\n"));
        std::vector<std::string> args;
        for (const auto& a : c.args) {
            args.push_back(a == "SCENE" ? scene.path() : a);
        }
        const RunResult run = runTessivo(start.path(), args, 30.0, noDisplay);
        ASSERT_TRUE(run.exited) << c.name;
        const std::vector<std::string> lines = readLogLines(start.path()); // the log stays where we started
        ASSERT_FALSE(lines.empty()) << c.name;
        EXPECT_EQ(lines.front(), firstLine) << c.name;
        EXPECT_EQ(findLine(lines, "INFO: read config.lua...OK") >= 0, c.sceneConfigRead) << c.name;
        EXPECT_EQ(lines.back(), lastLine) << c.name;
        struct stat info;
        EXPECT_NE(stat(scene.file("ar.log").c_str(), &info), 0) << c.name;
    }
}

TEST(Startup, AFirstArgumentThatIsNeitherSwitchNorFolderIsAnError) {
    TempDir start;
    ASSERT_TRUE(writeTextFile(start.file("config.lua"), "resolution = {320, 240}\n"));
    ASSERT_TRUE(writeTextFile(start.file("a-file"), "not a folder\n"));
    for (const char* first : {"no-such-folder", "a-file"}) {
        const RunResult run = runTessivo(start.path(), {first, "-windowed", "-noerrormsgboxes"}, 30.0, noDisplay);
        ASSERT_TRUE(run.exited) << first;
        EXPECT_EQ(run.exitCode, 2) << first;
        EXPECT_TRUE(contains(run.err, std::string("'") + first + "' is not a folder")) << run.err;
        // The current directory's scene did not run in its place.
        EXPECT_LT(findLine(readLogLines(start.path()), "INFO: read config.lua...OK"), 0) << first;
    }
}

TEST(Startup, HelpPrintsTheUsageAndEndsWithZero) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--help"}, {"-h"}, {"-windowed", "--help"}}) {
        TempDir start;
        const RunResult run = runTessivo(start.path(), args, 30.0, noDisplay);
        ASSERT_TRUE(run.exited);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.out.rfind("usage: tessivo [SCENE]", 0), 0u) << run.out;
        for (const char* word : {"-quitafterframe:N", "-listcameras", "-record:FILE", "-trackingview"}) {
            EXPECT_TRUE(contains(run.out, word)) << word;
        }
        struct stat info;
        EXPECT_NE(stat((start.path() + "/ar.log").c_str(), &info), 0) << "help starts no viewer";
    }
}

TEST(Startup, ListCamerasSaysWhenThereIsNone) {
    TempDir start;
    const RunResult run = runTessivo(start.path(), {"-listcameras"}, 30.0, noDisplay);
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.exitCode, 0);
    if (!run.out.empty()) {
        GTEST_SKIP() << "this machine has cameras: " << run.out;
    }
    EXPECT_TRUE(contains(run.err, "no camera found")) << run.err;
}

TEST(Startup, AlsaLibraryMessagesStayOffTheTerminal) {
    TESSIVO_REQUIRE_DISPLAY();
    TempDir scene;
    ASSERT_TRUE(writeScene(scene.path(), "resolution = {160, 120}\n"));
    // With ALSA forced, a machine without a sound card makes the ALSA library print its lines.
    const RunResult run = runTessivo(scene.path(), {"-quitafterframe:2", "-noerrormsgboxes"}, 60.0,
                                     {"SDL_AUDIODRIVER=alsa"});
    ASSERT_TRUE(run.exited) << run.err;
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_FALSE(contains(run.err, "ALSA lib")) << run.err;
}

TEST(Startup, OverlongWorkingDirectoryEndsAtOnceWithZero) {
    // 258 bytes and its terminating zero fit the 259 the system accepts; one more does not.
    struct Case {
        std::size_t length;
        bool endsAtOnce;
    };
    const Case cases[] = {{258, false}, {259, true}, {300, true}};
    for (const Case& c : cases) {
        TempDir start;
        const RunResult run = runTessivo(start.path(), {std::string(c.length, 'd'), "-windowed"}, 30.0, noDisplay);
        ASSERT_TRUE(run.exited) << c.length;
        const std::vector<std::string> lines = readLogLines(start.path());
        if (c.endsAtOnce) {
            EXPECT_EQ(run.exitCode, 0) << c.length;
            EXPECT_EQ(lines, std::vector<std::string>{firstLine}) << c.length;
        } else {
            // Short enough, but no folder of that name exists.
            EXPECT_EQ(run.exitCode, 2) << c.length;
            ASSERT_FALSE(lines.empty());
            EXPECT_EQ(lines.back(), lastLine) << c.length;
        }
    }
}

TEST(Startup, ErrorWhileConfigRunsEndsWithStatusOneAndFlushedLog) {
    // print is not there yet: the libraries are opened only after the chunk has run.
    const char* configs[] = {"print('hello')", "resolution = {800, 600}\nerror('stop here')"};
    for (const char* config : configs) {
        TempDir scene;
        ASSERT_TRUE(writeTextFile(scene.file("config.lua"), config));
        const RunResult run = runTessivo(scene.path(), {}, 30.0, noDisplay);
        ASSERT_TRUE(run.exited) << config;
        EXPECT_EQ(run.exitCode, 1) << config;
        EXPECT_TRUE(contains(run.err, "PANIC")) << run.err;
        const std::vector<std::string> lines = readLogLines(scene.path());
        ASSERT_EQ(lines.size(), 2u) << config;
        EXPECT_EQ(lines[0], firstLine);
        EXPECT_EQ(lines[1], "INFO: read config.lua...");
    }
}

TEST(Startup, OlderLogIsReplaced) {
    TempDir scene;
    ASSERT_TRUE(writeTextFile(scene.file("ar.log"), "OLD LINE\nOLD LINE\nOLD LINE\nOLD LINE\n"));
    const RunResult run = runTessivo(scene.path(), {}, 30.0, noDisplay);
    ASSERT_TRUE(run.exited);
    const std::string log = readTextFile(scene.file("ar.log"));
    EXPECT_FALSE(contains(log, "OLD")) << log;
    EXPECT_EQ(log.rfind(firstLine, 0), 0u) << log;
}

TEST(Startup, UnwritableLogWarnsAndTheProgramRunsOn) {
    TESSIVO_REQUIRE_DISPLAY();
    TempDir scene;
    ASSERT_TRUE(writeScene(scene.path(), "resolution = {160, 120}\n"));
    // Even root cannot open a folder for writing.
    ASSERT_EQ(mkdir(scene.file("ar.log").c_str(), 0755), 0);
    const RunResult run =
        runTessivo(scene.path(), {"-quitafterframe:3", "-noerrormsgboxes", "-dumpframes:2:" + scene.path()});
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.exitCode, 0);
    // One box per run, not one per line; the lines themselves go to standard error.
    EXPECT_EQ(countOf(run.err, "Warning\nログファイルの作成に失敗しました\n"), 1u) << run.err;
    EXPECT_TRUE(contains(run.err, "INFO: Rener Loop 2\n")) << run.err;
    EXPECT_TRUE(contains(run.err, "Application exit gracefully\n")) << run.err;
    EXPECT_FALSE(readPicture(scene.file("frame-2.png")).empty());
}

TEST(Startup, FailuresBeforeTheScriptRunsNameTheirCause) {
    TESSIVO_REQUIRE_DISPLAY();
    // Each ends as before (same log lines, same status); one line on standard error says why.
    struct Case {
        const char* what;
        const char* config;              // null: no config.lua
        std::vector<std::string> args;   // "SCENE" stands for the scene folder
        std::string said;                // on standard error; "FOLDER" stands for the scene folder
        int exitCode;
    };
    const std::vector<std::string> quick{"-noerrormsgboxes", "-quitafterframe:2"};
    const Case cases[] = {
        {"no config.lua", nullptr, quick, "tessivo: cannot open config.lua in FOLDER: No such file or directory", 2},
        {"syntax error", "resolution = {320, 240\n", quick,
         "tessivo: config.lua:2: '}' expected (to close '{' at line 1) near '<eof>'", 2},
        {"precompiled", "\x1bLua\x51\x00\x01\x04\x08\x04\x08\x00", quick,
         "tessivo: config.lua is precompiled: only Lua source is read", 2},
        // A first argument that is no switch names the scene folder; a mistyped one is an error
        // rather than a run of the current folder.
        {"mistyped folder", "resolution = {320, 240}\nscript = 'none.dat'\n", {"nosuch", "-noerrormsgboxes"},
         "tessivo: 'nosuch' is not a folder; the first argument names the scene folder (tessivo --help)", 2},
        {"zero size", "resolution = {0, 0}\n", quick, "tessivo: the window size 0 x 0 is not usable", 2},
        {"negative size", "resolution = {320, 240}\nscreenY = -240\n", quick,
         "tessivo: the window size 320 x -240 is not usable", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir scene;
        ASSERT_TRUE(writeScene(scene.path(), "", "function init() end\nfunction main() end\n"));
        std::filesystem::remove(scene.file("config.lua"));
        if (c.config) {
            ASSERT_TRUE(writeTextFile(scene.file("config.lua"), c.config));
        }
        const std::vector<std::string>& args = c.args;
        const RunResult run = runTessivo(scene.path(), args, 30.0);
        ASSERT_TRUE(run.exited) << run.err;
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        std::string said = c.said;
        if (const std::size_t at = said.find("FOLDER"); at != std::string::npos) {
            said.replace(at, 6, scene.path());
        }
        EXPECT_TRUE(contains(run.err, said)) << run.err;
        const std::vector<std::string> lines = readLogLines(scene.path());
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), lastLine);
    }
}

TEST(Startup, RunsFramesInTheWindowAndEndsGracefully) {
    TESSIVO_REQUIRE_DISPLAY();
    TempDir scene;
    ASSERT_TRUE(writeScene(scene.path(), "resolution = {320, 240}\n"));
    const RunResult run = runTessivo(
        scene.path(), {"-quitafterframe:5", "-noerrormsgboxes", "-dumpframes:0,4:" + scene.path()});
    ASSERT_TRUE(run.exited) << run.err;
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::vector<std::string> lines = readLogLines(scene.path());
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), firstLine);
    EXPECT_EQ(lines.back(), lastLine);
    for (int frame = 0; frame < 5; ++frame) {
        EXPECT_GE(findLine(lines, "INFO: Rener Loop " + std::to_string(frame)), 0) << frame;
    }
    EXPECT_LT(findLine(lines, "INFO: Rener Loop 5"), 0);
    for (const char* name : {"frame-0.png", "frame-4.png"}) {
        const cv::Mat picture = readPicture(scene.file(name));
        ASSERT_FALSE(picture.empty()) << name;
        EXPECT_EQ(picture.cols, 320);
        EXPECT_EQ(picture.rows, 240);
        // Nothing draws yet but the clear colour: blue everywhere.
        const cv::Scalar mean = cv::mean(picture);
        EXPECT_NEAR(mean[0], 255.0, 0.5) << name;
        EXPECT_NEAR(mean[1], 0.0, 0.5) << name;
        EXPECT_NEAR(mean[2], 0.0, 0.5) << name;
    }
    EXPECT_TRUE(readPicture(scene.file("frame-5.png")).empty());
}

TEST(Startup, WindowHasTheTitleAndTheConfiguredClientSize) {
    TESSIVO_REQUIRE_DISPLAY();
    TempDir scene;
    ASSERT_TRUE(writeScene(scene.path(), "resolution = {320, 240}\nscreenX = 400\nscreenY = 300\n"));
    RunningProcess process = startTessivo(scene.path(), {"-noerrormsgboxes"});
    const WindowInfo window = findWindowOfProcess(process.pid, "Tessivo");
    // A termination signal asks the window to close, as its close button does.
    kill(process.pid, SIGTERM);
    const RunResult run = waitTessivo(process, 30.0);
    ASSERT_TRUE(window.found);
    EXPECT_EQ(window.width, 400);
    EXPECT_EQ(window.height, 300);
    ASSERT_TRUE(run.exited) << run.err;
    EXPECT_EQ(run.exitCode, 0);
    const std::vector<std::string> lines = readLogLines(scene.path());
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), lastLine);
}

TEST(Startup, ListCamerasPrintsNamesAndEndsWithoutAWindow) {
    TempDir scene;
    ASSERT_TRUE(writeScene(scene.path(), "resolution = {320, 240}\n"));
    // With a display a window would keep the run going; -listcameras must end before one exists.
    const RunResult run = runTessivo(scene.path(), {"-listcameras"}, 30.0);
    ASSERT_TRUE(run.exited) << run.err;
    EXPECT_EQ(run.exitCode, 0);
    // One name a line: every line is a non-empty name (this machine may have no camera at all).
    std::size_t start = 0;
    while (start < run.out.size()) {
        const std::size_t end = run.out.find('\n', start);
        ASSERT_NE(end, std::string::npos) << run.out;
        EXPECT_GT(end, start) << run.out;
        start = end + 1;
    }
    const std::vector<std::string> lines = readLogLines(scene.path());
    EXPECT_LT(findLine(lines, "INFO: Start to load Lua file(ar.dat)"), 0);
}

} // namespace
} // namespace tessivo::test

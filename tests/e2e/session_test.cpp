// Whole sessions of the real binary: the main script's init and main, script errors, the camera
// clip in the window, device reset, and the log of a run.
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <signal.h>

#include <filesystem>
#include <string>
#include <vector>

namespace tessivo::test {
namespace {

// Runs the real binary on small scenes written for each test and judges it from outside, by exit
// status, standard output, error output and the lines of its log. Most tests pass a config and a
// main script to SceneDir, run it for a fixed number of frames and then look lines up with
// findLine, whose negative result means the line is absent. Absent lines matter as much as present
// ones, since they show which stage a failed run didn't reach. The expected texts, odd spellings
// such as "Rener Loop" included, must match the program's output exactly.
const char* smallConfig = "resolution = {320, 240}\n";

TEST(Session, ScriptWithoutInitEndsAbnormally) {
    TESSIVO_REQUIRE_DISPLAY();
    const SceneDir scene(smallConfig, "function main() end\n");
    const RunResult run = scene.run({"-quitafterframe:5"});
    ASSERT_FALSE(run.timedOut);
    // Either a nonzero status or death by a signal is accepted here; just a clean exit with 0 is
    // ruled out.
    EXPECT_FALSE(run.exited && run.exitCode == 0) << run.exitCode;
    EXPECT_TRUE(contains(run.err, "初期化に失敗:\n")) << run.err;
    const std::vector<std::string> lines = scene.log();
    EXPECT_GE(findLine(lines, "ERROR: Lua init Failed"), 0);
    // The failure has to stop the run before the first frame.
    EXPECT_LT(findLine(lines, "INFO: Rener Loop 0"), 0);
}

TEST(Session, ScriptWithoutMainShowsTheErrorEveryFrameAndGoesOn) {
    TESSIVO_REQUIRE_DISPLAY();
    const SceneDir scene(smallConfig, "function init() end\n");
    const RunResult run = scene.run({"-quitafterframe:6"});
    ASSERT_TRUE(run.exited) << run.err;
    EXPECT_EQ(run.exitCode, 0);
    // One message for each of the six frames: a failing main is called again on the next frame.
    EXPECT_EQ(countOf(run.err, "lua error:\n"), 6u) << run.err;
    const std::vector<std::string> lines = scene.log();
    for (int frame = 0; frame < 6; ++frame) {
        const int at = findLine(lines, "INFO: Rener Loop " + std::to_string(frame));
        ASSERT_GE(at, 0) << frame;
        // The return code is logged directly after its frame's loop line, so the check reads the
        // very next line.
        EXPECT_EQ(lines[static_cast<std::size_t>(at) + 1], "INFO: ret code is 2") << frame;
    }
    EXPECT_EQ(lines.back(), "Application exit gracefully");
}

// The chunk defines init before it fails, so the log can show that init isn't started once the
// chunk itself has raised an error.
TEST(Session, ErrorInTheMainChunkEndsWithStatusOneAndFlushedLog) {
    TESSIVO_REQUIRE_DISPLAY();
    const SceneDir scene(smallConfig, "function init() end\nerror('chunk fails')\n");
    const RunResult run = scene.run({"-quitafterframe:5"});
    ASSERT_TRUE(run.exited) << run.err;
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(contains(run.err, "chunk fails")) << run.err;
    const std::vector<std::string> lines = scene.log();
    EXPECT_GE(findLine(lines, "INFO: Start to load Lua file(ar.dat)"), 0);
    // Loading began, as the line above shows, but the run ended before initialization.
    EXPECT_LT(findLine(lines, "INFO: initialization start"), 0);
}

TEST(Session, UnreadableMainScriptStartsNoSession) {
    TESSIVO_REQUIRE_DISPLAY();
    // The script entry names a file that isn't in the scene, while the rest of the config stays
    // valid.
    const SceneDir scene(smallConfig + std::string("script = 'missing.dat'\n"), "");
    const RunResult run = scene.run({"-quitafterframe:5"});
    ASSERT_TRUE(run.exited) << run.err;
    EXPECT_NE(run.exitCode, 0);
    const std::vector<std::string> lines = scene.log();
    EXPECT_GE(findLine(lines, "ERROR: Failed to load Lua file"), 0);
    EXPECT_LT(findLine(lines, "INFO: Rener Loop 0"), 0);
    // Even this early failure goes through the ordinary shutdown, which writes the last log line.
    EXPECT_EQ(lines.back(), "Application exit gracefully");
}

// If the host set the value just once, the second main would find 99 and raise an error. The step
// 0.25 has an exact binary form, so the script may compare it with ~= without rounding trouble.
TEST(Session, ElapsedTimeIsSetBeforeEveryMain) {
    TESSIVO_REQUIRE_DISPLAY();
    // main overwrites elapsedTime; the host must set it again for the next frame.
    const SceneDir scene(smallConfig,
                         "function init() end\n"
                         "function main()\n"
                         "  if elapsedTime ~= 0.25 then error('elapsed ' .. tostring(elapsedTime)) end\n"
                         "  elapsedTime = 99\n"
                         "end\n");
    const RunResult run = scene.run({"-quitafterframe:8", "-constantframetime:0.25"});
    ASSERT_TRUE(run.exited) << run.err;
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_FALSE(contains(run.err, "lua error")) << run.err;
    const std::vector<std::string> lines = scene.log();
    for (int frame = 0; frame < 8; ++frame) {
        const int at = findLine(lines, "INFO: Rener Loop " + std::to_string(frame));
        ASSERT_GE(at, 0);
        // Code 0 means main ran without an error, where the test of the missing main sees 2.
        EXPECT_EQ(lines[static_cast<std::size_t>(at) + 1], "INFO: ret code is 0") << frame;
    }
}

TEST(Session, UnopenableCameraFallsBackAndWithoutCamerasTheProgramEnds) {
    TESSIVO_REQUIRE_DISPLAY();
    // The fallback to "the first camera that opens" finds nothing only where no webcam exists.
    TempDir probe;
    const RunResult cameras = runTessivo(probe.path(), {"-listcameras"}, 30.0);
    // Any output from -listcameras counts as a camera the fallback could open, which would make
    // the expected failure impossible.
    if (!cameras.out.empty()) {
        GTEST_SKIP() << "this machine has cameras: " << cameras.out;
    }
    struct Case {
        std::string camera;  // the Lua expression assigned to camera
        std::string name;    // the name as the log shows it
    };
    const Case cases[] = {
        {"42", "42"},  // a number passes the string test and is taken as its text
        {"'clip:/nonexistent/clip.png'", "clip:/nonexistent/clip.png"},
    };
    for (const Case& c : cases) {
        // The camera is assigned in the main chunk and so is known before init; that is why the
        // log must not reach the initialization line.
        const SceneDir scene(smallConfig, "camera = " + c.camera + "\nfunction init() end\nfunction main() end\n");
        const RunResult run = scene.run({"-quitafterframe:5"});
        ASSERT_TRUE(run.exited) << run.err;
        EXPECT_NE(run.exitCode, 0) << c.name;
        EXPECT_TRUE(contains(run.err, "Error\n利用可能なカメラが見つかりませんでした\n")) << run.err;
        const std::vector<std::string> lines = scene.log();
        const int named = findLine(lines, "SETUP: Setting up specified device");
        ASSERT_GE(named, 0) << c.name;
        // The search starts at the heading and must hit the line right below it, so the same name
        // elsewhere in the log cannot satisfy the check.
        EXPECT_EQ(findLine(lines, "SETUP: " + c.name, named), named + 1) << c.name;
        const int fallback = findLine(lines, "INFO: Try another devices....", named);
        EXPECT_GT(fallback, named) << c.name;
        // Each search starts from the previous hit, which fixes the order: named device, fallback,
        // final failure.
        EXPECT_GT(findLine(lines, "ERROR: Failed to setup capture device", fallback), fallback) << c.name;
        EXPECT_LT(findLine(lines, "INFO: initialization start"), 0) << c.name;
        EXPECT_EQ(lines.back(), "Application exit gracefully") << c.name;
    }
}

TEST(Session, WithoutCameraFramesShowTheClearColour) {
    TESSIVO_REQUIRE_DISPLAY();
    const SceneDir scene(smallConfig, "function init() end\nfunction main() end\n");
    const RunResult run = scene.run({"-quitafterframe:3", "-dumpframes:2:" + scene.dir.path()});
    ASSERT_TRUE(run.exited) << run.err;
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const cv::Mat frame = readPicture(scene.dir.file("frame-2.png"));
    ASSERT_FALSE(frame.empty());
    const cv::Scalar mean = cv::mean(frame);
    // OpenCV stores blue first, so channel 0 at 255 and channel 2 at 0 mean full blue and no red.
    // The mean covers the whole frame, so even a small area of another colour would move it past
    // 0.5.
    EXPECT_NEAR(mean[0], 255.0, 0.5);
    EXPECT_NEAR(mean[2], 0.0, 0.5);
}

// Starts the binary without waiting for it, sends the signal once the log shows that init has
// begun, and then collects the result. An endless init must be broken off from the host's side,
// and the outcome counts as a normal close, not as a script error.
TEST(Session, CloseRequestDuringAnEndlessInitEndsTheRunCleanly) {
    TESSIVO_REQUIRE_DISPLAY();
    // SIGTERM and SIGINT reach the framework as the window's close button does.
    struct Case {
        const char* what;
        int signal;
        const char* init; // never returns
    };
    // In the last case pcall catches any error raised inside the inner loop and the outer loop
    // starts it again, so an interruption that raises a single error would not get out of init.
    const Case cases[] = {
        {"SIGTERM, plain loop", SIGTERM, "while true do end"},
        {"SIGINT, plain loop", SIGINT, "while true do end"},
        {"SIGTERM, loop that catches errors", SIGTERM,
         "while true do pcall(function() while true do end end) end"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SceneDir scene(smallConfig, std::string("function init() ") + c.init +
                                              " end\nfunction main() io.write('main\\n') end\n");
        RunningProcess process = startTessivo(scene.dir.path(), {"-noerrormsgboxes"});
        // The log is on the disk while init runs, not only at the end.
        EXPECT_TRUE(waitForLine(scene.dir.file("ar.log"), "INFO: initialization start", process.pid, 30.0));
        // Sent after the wait above, so that the signal meets a running init and not the start-up
        // before it.
        kill(process.pid, c.signal);
        const RunResult run = waitTessivo(process, 15.0);
        ASSERT_FALSE(run.timedOut) << run.err;
        ASSERT_TRUE(run.exited) << run.err;
        EXPECT_EQ(run.exitCode, 0);
        // main would print a line, so empty output shows that it was not called after the
        // interruption.
        EXPECT_EQ(run.out, "");
        EXPECT_TRUE(contains(run.err, "tessivo: init interrupted by a close request\n")) << run.err;
        EXPECT_FALSE(contains(run.err, "初期化に失敗")) << run.err;
        const std::vector<std::string> lines = scene.log();
        // An interrupted init is logged neither as a success nor as a failure.
        EXPECT_LT(findLine(lines, "INFO: Succeed to initialize"), 0);
        EXPECT_LT(findLine(lines, "ERROR: Lua init Failed"), 0);
        EXPECT_LT(findLine(lines, "INFO: Rener Loop 0"), 0);
        // Guards the call to back(), which is undefined on an empty vector.
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), "Application exit gracefully");
    }
}

TEST(Session, SceneWrittenOnWindowsFindsItsScriptAndMarkers) {
    TESSIVO_REQUIRE_DISPLAY();
    // The main script and the marker pictures are named with backslashes and in other letter cases
    // than the files have; the same files named our way load too.
    TempDir scene;
    std::filesystem::create_directories(scene.file("scripts"));
    std::filesystem::create_directories(scene.file("Markers"));
    // The backslash is escaped once for C++ and once for Lua, so the program receives
    // SCRIPTS\ar.dat while the file lies at scripts/ar.dat.
    ASSERT_TRUE(writeTextFile(scene.file("config.lua"), "resolution = {320, 240}\nscript = 'SCRIPTS\\\\ar.dat'\n"));
    // Three spellings of one file and one name that doesn't exist. The extra parentheses around
    // AR.loadMarker cut its results to one value, so tostring gets a single argument.
    const std::string script = "function init()\n"
                               "  for _, name in ipairs({'markers\\\\a.png', 'Markers/a.png', 'MARKERS\\\\A.PNG',\n"
                               "                         'markers\\\\missing.png'}) do\n"
                               "    io.write(tostring((AR.loadMarker(name))), ' ')\n"
                               "  end\n"
                               "end\n"
                               "function main() end\n";
    ASSERT_TRUE(writeEncipheredFile(scene.file("scripts/ar.dat"), script));
    cv::Mat marker(64, 64, CV_8UC3, cv::Scalar(0, 0, 0));
    cv::rectangle(marker, cv::Rect(16, 16, 20, 32), cv::Scalar(255, 255, 255), cv::FILLED);
    std::vector<unsigned char> png;
    ASSERT_TRUE(cv::imencode(".png", marker, png));
    // The marker picture is written enciphered like the main script, so it is encoded to PNG in
    // memory first.
    ASSERT_TRUE(writeEncipheredFile(scene.file("Markers/a.png"), std::string(png.begin(), png.end())));
    const RunResult run = runTessivo(scene.path(), {"-noerrormsgboxes", "-quitafterframe:2"});
    ASSERT_TRUE(run.exited) << run.err;
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // Each successful load gets the next number from 0, even though all three names lead to the
    // same file; the missing one yields nil.
    EXPECT_EQ(run.out, "0 1 2 nil ");
    const std::vector<std::string> lines = readLogLines(scene.path());
    // The log keeps the name as the config wrote it, not the path that was found on disk.
    EXPECT_GE(findLine(lines, "INFO: Start to load Lua file(SCRIPTS\\ar.dat)"), 0);
    EXPECT_GE(findLine(lines, "WARNING: Failed to load markers\\missing.png"), 0);
    EXPECT_GE(findLine(lines, "INFO: Succeed to initialize"), 0);
}

TEST(Session, IntervalTimerRunsAfterMainOnFrameTime) {
    TESSIVO_REQUIRE_DISPLAY();
    // 100 ms at 50 ms a frame: a tick after every second main.
    const SceneDir scene(smallConfig, "function init() AR.setInterval('tick', 100) end\n"
                                      "function main() io.write('m') end\n"
                                      "function tick() io.write('t') end\n");
    const RunResult run = scene.run({"-quitafterframe:6", "-constantframetime:0.05"});
    ASSERT_TRUE(run.exited) << run.err;
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // Time reaches 100 ms with the second main, then starts counting towards the next tick: 50,
    // 100 and t, three times over in six frames. The t after the last m shows that timers run
    // after main within the same frame.
    EXPECT_EQ(run.out, "mmtmmtmmt");
}

} // namespace
} // namespace tessivo::test

// Sessions with a camera clip: the picture in the window, device reset, the log of a whole run.
#include "tests/support/test_support.h"

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <filesystem>
#include <string>
#include <vector>

namespace tessivo::test {
namespace {

// A still picture of width x height: top-left quarter red, the rest black.
void writeQuarterPicture(const std::string& path, int width, int height) {
    // OpenCV keeps channels in the order blue, green, red, so the last 255 below is red. A failed
    // write ends this helper alone; the calling test carries on with its failure recorded.
    cv::Mat picture(height, width, CV_8UC3, cv::Scalar(0, 0, 0));
    picture(cv::Rect(0, 0, width / 2, height / 2)).setTo(cv::Scalar(0, 0, 255));
    ASSERT_TRUE(cv::imwrite(path, picture));
}

// The limits leave room for small colour changes on the way through the viewer; index 2 is the red
// channel.
bool isRed(const cv::Vec3b& p) {
    return p[2] > 200 && p[1] < 60 && p[0] < 60;
}
bool isBlack(const cv::Vec3b& p) {
    return p[2] < 60 && p[1] < 60 && p[0] < 60;
}

const char* smallConfig = "resolution = {320, 240}\n";

// With a single red corner, a picture that is mirrored, upside down or turned by a quarter or a
// half puts black where red is expected. The second case gives the window another size and another
// aspect ratio than the clip, so the picture has to be stretched to fill it.
TEST(CameraSession, ClipShowsTheRightWayUpAtAnyWindowSize) {
    TESSIVO_REQUIRE_DISPLAY();
    struct Case {
        const char* config;
        int width;
        int height;
    };
    const Case cases[] = {
        {"resolution = {320, 240}\n", 320, 240},
        {"resolution = {320, 240}\nscreenX = 480\nscreenY = 400\n", 480, 400},
    };
    for (const Case& c : cases) {
        TempFolder pictures;
        // The picture has to be written before the scene, because the scene's script names its
        // path.
        writeQuarterPicture(pictures.file("quarter.png"), 320, 240);
        const SceneDir scene(c.config, "camera = 'clip:" + pictures.file("quarter.png") +
                                           "'\nfunction init() end\nfunction main() end\n");
        // The run covers frames 0 to 3, so the dumped frame is the last one drawn.
        const RunResult run = scene.run({"-quitafterframe:4", "-dumpframes:3:" + scene.dir.path().string()});
        ASSERT_TRUE(run.exited) << run.err;
        EXPECT_EQ(run.exitCode, 0) << run.err;
        const cv::Mat frame = readPicture(scene.dir.file("frame-3.png"));
        ASSERT_FALSE(frame.empty()) << c.config;
        // The size must match before any pixel is read, since the positions below are worked out
        // from the expected size, not from the frame's own.
        ASSERT_EQ(frame.cols, c.width);
        ASSERT_EQ(frame.rows, c.height);
        // Inside each quarter, away from the resized edges.
        EXPECT_TRUE(isRed(frame.at<cv::Vec3b>(c.height / 8, c.width / 8)))
            << frame.at<cv::Vec3b>(c.height / 8, c.width / 8);
        // at() takes the row first: in the 480 x 400 window this is row 50, column 420, well to
        // the right of the red quarter's edge at column 240.
        EXPECT_TRUE(isBlack(frame.at<cv::Vec3b>(c.height / 8, c.width * 7 / 8)));
        EXPECT_TRUE(isBlack(frame.at<cv::Vec3b>(c.height * 7 / 8, c.width / 8)));
        EXPECT_TRUE(isBlack(frame.at<cv::Vec3b>(c.height * 7 / 8, c.width * 7 / 8)));
    }
}

TEST(CameraSession, DeviceResetKeepsTheScriptRunning) {
    TESSIVO_REQUIRE_DISPLAY();
    TempFolder pictures;
    writeQuarterPicture(pictures.file("quarter.png"), 320, 240);
    // main counts its calls in a global: a restarted script would count from 1 again.
    const SceneDir scene(smallConfig,
                         "camera = 'clip:" + pictures.file("quarter.png") +
                             "'\nfunction init() io.write('init\\n') end\n"
                             "function main() calls = (calls or 0) + 1 io.write(calls, '\\n') end\n");
    // Both resets, at frames 1 and 3, come before the dump at frame 5, so that picture shows what
    // is drawn after the device has been reset twice.
    const RunResult run =
        scene.run({"-quitafterframe:6", "-resetafterframe:1,3", "-dumpframes:5:" + scene.dir.path().string()});
    ASSERT_TRUE(run.exited) << run.err;
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // Comparing the whole output shows three things at once: init ran a single time, main ran once
    // for each of the six frames, and the global kept its value across both resets.
    EXPECT_EQ(run.out, "init\n1\n2\n3\n4\n5\n6\n");
    const cv::Mat frame = readPicture(scene.dir.file("frame-5.png"));
    ASSERT_FALSE(frame.empty());
    // Row 30, column 40 is an eighth of the way into the 320 x 240 window, inside the red quarter,
    // which ends at row 120 and column 160.
    EXPECT_TRUE(isRed(frame.at<cv::Vec3b>(30, 40)));
    const std::vector<std::string> lines = scene.log();
    EXPECT_EQ(countOf(readTextFile(scene.dir.file("ar.log")), "INFO: initialization start"), 1u);
}

TEST(CameraSession, LogOfAWholeRunInOrder) {
    TESSIVO_REQUIRE_DISPLAY();
    TempFolder pictures;
    writeQuarterPicture(pictures.file("quarter.png"), 320, 240);
    const std::string cameraName = "clip:" + pictures.file("quarter.png");
    const SceneDir scene(smallConfig,
                         "camera = '" + cameraName + "'\nfunction init() end\nfunction main() end\n");
    // Two frames more than the 30 whose log lines are expected, so that the checks at the end can
    // tell a limit on logging from the end of the run.
    const RunResult run = scene.run({"-quitafterframe:32"});
    ASSERT_TRUE(run.exited) << run.err;
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::vector<std::string> lines = scene.log();
    std::vector<std::string> expected = {
        "CATS: How are you gentlemen !!",
        "INFO: read config.lua...OK",
        "INFO: Start to load Lua file(ar.dat)",
        "SETUP: Setting up specified device",
        "SETUP: " + cameraName,
        "INFO: Succeed to setup capture device",
        "INFO: initialization start",
        "INFO: Succeed to initialize",
    };
    for (int frame = 0; frame < 30; ++frame) {
        expected.push_back("INFO: Rener Loop " + std::to_string(frame));
        expected.push_back("INFO: ret code is 0");
    }
    expected.push_back("Application exit gracefully");
    int at = 0;
    // The search resumes just after the previous match, so other lines may stand in between but
    // the order is fixed. This also makes each repeated "ret code is 0" need a line of its own
    // instead of matching the first one 30 times.
    for (const std::string& line : expected) {
        const int found = findLine(lines, line, at);
        ASSERT_GE(found, at) << "missing or out of order: " << line;
        at = found + 1;
    }
    EXPECT_EQ(lines.back(), "Application exit gracefully");
    // A negative index means no such line: frames 30 and 31 run without being logged.
    EXPECT_LT(findLine(lines, "INFO: Rener Loop 30"), 0);
    EXPECT_EQ(countOf(readTextFile(scene.dir.file("ar.log")), "INFO: ret code is"), 30u);
}

TEST(CameraSession, MinimalExampleShowsItsClipMoving) {
    TESSIVO_REQUIRE_DISPLAY();
    TempFolder scene;
    // The example runs from a copy, so the dumped frames land in the temporary folder and not in
    // the build tree.
    std::filesystem::copy(std::string(TESSIVO_BINARY_DIR) + "/examples/minimal", scene.path(),
                          std::filesystem::copy_options::recursive |
                              std::filesystem::copy_options::overwrite_existing);
    // Thirteen frames are numbered 0 to 12, so the two dumps are the first and the last of the
    // run.
    const RunResult run =
        runTessivo(scene.path().string(), {"-quitafterframe:13", "-noerrormsgboxes", "-constantframetime:0.04",
                                  "-dumpframes:0,12:" + scene.path().string()});
    ASSERT_TRUE(run.exited) << run.err;
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const cv::Mat first = readPicture(scene.file("frame-0.png"));
    const cv::Mat later = readPicture(scene.file("frame-12.png"));
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(later.empty());
    EXPECT_EQ(first.size(), cv::Size(640, 480));
    cv::Mat difference;
    // The absolute difference keeps pixels that got brighter from cancelling those that got
    // darker, as they could if the two means were compared.
    cv::absdiff(first, later, difference);
    EXPECT_GT(cv::mean(difference)[0] + cv::mean(difference)[1] + cv::mean(difference)[2], 1.0);
    // The clip's picture, not the clear colour: its gradient is darker at the top than at the bottom.
    EXPECT_LT(cv::mean(first.row(10))[0], cv::mean(first.row(470))[0]);
}

} // namespace
} // namespace tessivo::test

// -trackingview and -trackinglog on the demo scene: they show what the tracker found and change
// nothing that is tracked.
#include "tests/support/test_support.h"

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include <filesystem>

namespace tessivo::test {
namespace {

// The demo scene with a main script that prints every bindFigure result on standard output.
void writeTracedDemo(const TempDir& scene) {
    copyExampleScene("demo", scene.path());
    const std::string trace = "local bind = AR.bindFigure\n"
                              "AR.bindFigure = function(...) local e = bind(...) print('bind', ...) print(e) return e end\n";
    ASSERT_TRUE(writeEncipheredFile(scene.file("ar.dat"),
                                    trace + readTextFile(std::string(TESSIVO_SOURCE_DIR) + "/examples/demo/ar.lua")));
}

TEST(TrackingView, ShowsTheTrackersFindingsAndChangesNothingTracked) {
    TESSIVO_REQUIRE_DISPLAY();
    TempDir scene;
    writeTracedDemo(scene);
    const std::vector<std::string> common{"-quitafterframe:20", "-noerrormsgboxes", "-constantframetime:0.0333333"};
    std::vector<std::string> plainArgs = common;
    plainArgs.push_back("-dumpframes:19:" + scene.path() + "/plain");
    std::vector<std::string> viewArgs = common;
    viewArgs.insert(viewArgs.end(), {"-trackingview", "-trackinglog", "-dumpframes:19:" + scene.path() + "/view"});
    std::filesystem::create_directories(scene.path() + "/plain");
    std::filesystem::create_directories(scene.path() + "/view");

    const RunResult plain = runTessivo(scene.path(), plainArgs, 120.0, {"SDL_AUDIODRIVER=dummy"});
    const RunResult view = runTessivo(scene.path(), viewArgs, 120.0, {"SDL_AUDIODRIVER=dummy"});
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    ASSERT_EQ(view.exitCode, 0) << view.err;
    EXPECT_EQ(countOf(plain.out, "bind\t"), 60u) << plain.out; // three figures, twenty frames
    EXPECT_EQ(view.out, plain.out) << "the view changed what binding saw";
    EXPECT_FALSE(contains(plain.err, "tracking frame="));

    // The log: both markers found at a threshold level, the figures' pose errors accepted.
    EXPECT_EQ(countOf(view.err, "tracking frame=19 candidates="), 1u) << view.err;
    EXPECT_TRUE(contains(view.err, "tracking frame=19 marker=0 score=0.9")) << view.err;
    EXPECT_TRUE(contains(view.err, "tracking frame=19 marker=1 score=0.9")) << view.err;
    EXPECT_TRUE(contains(view.err, "level=51 corners=")) << view.err;
    EXPECT_TRUE(contains(view.err, "tracking frame=19 figure=2 markers=0,1 pose-error=")) << view.err;
    EXPECT_TRUE(contains(view.err, "below-0.6")) << "candidates that failed identification are listed";

    // The view is drawn over the picture: the text rows at the top left differ, the rest of the
    // picture far from any marker does not.
    const cv::Mat a = readPicture(scene.path() + "/plain/frame-19.png");
    const cv::Mat b = readPicture(scene.path() + "/view/frame-19.png");
    ASSERT_FALSE(a.empty());
    ASSERT_FALSE(b.empty());
    EXPECT_GT(cv::norm(a(cv::Rect(0, 0, 300, 60)), b(cv::Rect(0, 0, 300, 60)), cv::NORM_L1), 1000.0);
    const cv::Rect away(5, 400, 100, 70); // inside the outline of the candidate that is the whole picture
    EXPECT_EQ(cv::norm(a(away), b(away), cv::NORM_INF), 0.0);
}

} // namespace
} // namespace tessivo::test

// The demo's camera clip played with other window and capture sizes: the camera model follows the
// picture, so every frame binds exactly as at the clip's own size, and the figure is drawn onto
// the picture wherever the window shows it (stretched, enlarged, or full screen with bars).
#include "tests/e2e/figure_scene_support.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace tessivo::test {
namespace {

// Plays one 240-frame clip through the real binary under several window and capture settings and
// checks that the results depend on the picture alone. markerZeroTruth reads the known poses,
// while runWithConfig builds a scene, runs it and returns the printed binds and three dumped
// frames. The run at the clip's own size serves as the baseline, and the binds of the other runs
// must equal it exactly. quadCoverage then projects the true pose into window pixels and compares
// the result with the green that was really drawn. Scene script, figure size and projection share
// the constants below, so they have to change together.
constexpr int kClipWidth = 640;
constexpr int kClipHeight = 480;
// Focal length in clip pixels: a point 50 units off the axis at depth 500 lands 1000 * 50 / 500 =
// 100 pixels from the picture's centre.
constexpr double kFocal = 1000.0;
constexpr int kClipFrames = 240;
constexpr double kMarkerHalf = 40.0; // the demo's markers are 80 units wide
// Used both as the frames to dump and as indices into the truth, so each entry must stay below
// kClipFrames.
const std::vector<int> kDumped = {20, 60, 100};

std::string demoClipFolder() {
    return std::string(TESSIVO_BINARY_DIR) + "/examples/demo/clip";
}

// Marker 0's true pose (marker coordinates centred on the marker) in each clip frame.
struct Pose {
    cv::Matx33d rotation;
    cv::Vec3d translation;
};

// A "frame N" line grows the list to N + 1 poses, and the marker lines after it fill the last one.
// A frame without a line for marker 0 keeps an all-zero pose, which cannot be projected because
// its depth is 0.
std::vector<Pose> markerZeroTruth() {
    std::vector<Pose> poses;
    std::ifstream in(demoClipFolder() + "/groundtruth.txt");
    std::string text;
    while (std::getline(in, text)) {
        std::istringstream line(text);
        std::string word;
        int index = -1;
        // On a blank line word stays empty and index stays -1, so neither branch below takes it.
        line >> word >> index;
        if (word == "frame") {
            poses.resize(static_cast<std::size_t>(index) + 1);
        } else if (word == "marker" && index == 0 && !poses.empty()) {
            // Skips whatever stands between the index and the rotation label; a line lacking the
            // label ends the loop through the failed stream.
            while (line >> word && word != "rotation") {
            }
            // Nine numbers in row-major order, which is how Matx stores its values.
            for (double& r : poses.back().rotation.val) {
                line >> r;
            }
            // Swallows the label between the rotation and the three translation numbers.
            line >> word;
            for (int i = 0; i < 3; ++i) {
                line >> poses.back().translation[i];
            }
        }
    }
    return poses;
}

std::string sceneScript() {
    return "camera = 'clip:" + demoClipFolder() + "/frame_%04d.png@30'\n" +
           "function init()\n" + registerMarkerLines("marker_a.png", kMarkerHalf) +
           "  figure = AR.newFigure('quad')\n"
           "  AR.loadModel(figure, 'quad.x')\n"
           "end\n" +
           printingBindMain;
}

struct SizeRun {
    RunResult result;
    std::vector<PrintedBind> binds;
    std::vector<cv::Mat> frames; // kDumped order
    std::vector<std::string> log;
};

// Everything the test needs is read into the SizeRun before scene is destroyed, so callers don't
// depend on the folder.
SizeRun runWithConfig(const std::string& config) {
    const SceneDir scene(config, sceneScript());
    std::filesystem::copy(std::string(TESSIVO_BINARY_DIR) + "/examples/demo/marker_a.png",
                          scene.dir.file("marker_a.png"));
    // Half the side of the quad, which must match the corners at 50 in quadCoverage. At 100 units
    // across, the quad overlaps the 80-unit marker on every side.
    writeGreenQuadFigure(scene.dir.path(), 50.0);
    SizeRun run;
    // The fixed step is a thirtieth of a second, matching the 30 in the script's camera string, so
    // the run doesn't depend on the machine's speed.
    run.result = scene.run({"-quitafterframe:" + std::to_string(kClipFrames), "-constantframetime:0.0333333",
                            dumpFramesSwitch(kDumped, scene.dir.path())},
                           240.0);
    run.binds = readPrintedBinds(run.result.out);
    run.frames = readDumpedFrames(scene.dir.path(), kDumped);
    run.log = scene.log();
    return run;
}

int acceptedCount(const std::vector<PrintedBind>& binds) {
    int count = 0;
    for (const PrintedBind& bind : binds) {
        // A negative error stands for a frame without an accepted bind.
        count += bind.error >= 0.0 ? 1 : 0;
    }
    return count;
}

// Share of the quad's true picture (in window pixels, shrunk by 3 picture pixels) that is drawn
// green, and green pixels more than 3 picture pixels outside it.
struct Coverage {
    double inside = 0.0;
    int stray = 0;
};

// The picture's top left corner stands at (left, top) in the window, and sx and sy are window
// pixels per clip pixel.
Coverage quadCoverage(const cv::Mat& frame, const Pose& pose, int left, int top, double sx, double sy) {
    cv::Mat expected(frame.rows, frame.cols, CV_8U, cv::Scalar(0));
    std::vector<cv::Point> corners;
    for (const auto& [x, y] : {std::pair{-50.0, 50.0}, {-50.0, -50.0}, {50.0, -50.0}, {50.0, 50.0}}) {
        const cv::Vec3d c = pose.rotation * cv::Vec3d(x, y, 0) + pose.translation;
        const double u = kClipWidth / 2.0 + kFocal * c[0] / c[2];
        // Camera y points up while image rows count downwards, hence the minus sign.
        const double v = kClipHeight / 2.0 - kFocal * c[1] / c[2];
        // The half pixel turns continuous coordinates into pixel indices. Full screen, the
        // picture's centre u = 320 gives 240 + 2.25 * 320 - 0.5 = 959.5 before rounding.
        corners.emplace_back(cvRound(left + sx * u - 0.5), cvRound(top + sy * v - 0.5));
    }
    cv::fillConvexPoly(expected, corners, cv::Scalar(255));
    // The larger scale decides, so the tolerance is at least 3 clip pixels in both directions:
    // scales 2.0 and 1.5 give 6 and a 13 x 13 kernel, 2.25 gives 7.
    const int slack = static_cast<int>(std::ceil(3.0 * std::max(sx, sy)));
    const cv::Mat kernel = cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(2 * slack + 1, 2 * slack + 1));
    cv::Mat inner, outer;
    cv::erode(expected, inner, kernel);
    cv::dilate(expected, outer, kernel);
    const cv::Mat green = greenPixels(frame);
    Coverage coverage;
    // The floor of 1 avoids dividing by zero when the eroded quad is empty; coverage is then 0 and
    // the caller's check fails.
    coverage.inside = cv::countNonZero(green & inner) / static_cast<double>(std::max(1, cv::countNonZero(inner)));
    coverage.stray = cv::countNonZero(green & ~outer);
    return coverage;
}

TEST(PictureSize, EveryWindowAndCaptureSizeBindsAsTheClipsOwnSizeAndDrawsOnThePicture) {
    TESSIVO_REQUIRE_DISPLAY();
    if (!std::filesystem::exists(demoClipFolder() + "/groundtruth.txt")) {
        GTEST_SKIP() << "the demo clip is not built";
    }
    const std::vector<Pose> truth = markerZeroTruth();
    ASSERT_GE(truth.size(), static_cast<std::size_t>(kClipFrames));

    const SizeRun base = runWithConfig("resolution = {640, 480}\n");
    ASSERT_TRUE(base.result.exited && base.result.exitCode == 0) << base.result.err;
    ASSERT_EQ(base.binds.size(), static_cast<std::size_t>(kClipFrames));
    const int baseAccepted = acceptedCount(base.binds);
    // Without this floor, runs that bind nothing at all would agree with each other and pass.
    EXPECT_GE(baseAccepted, 150);

    struct Case {
        const char* name;
        std::string config;
        int windowWidth;
        int windowHeight;
        int left; // where the picture stands on the window
        int top;
        double scaleX;
        double scaleY;
        std::string sizeLine; // the set-up line about the delivered size, or empty
    };
    // Full screen keeps the picture's shape: 1080 / 480 = 2.25, the width becomes 1440, and (1920
    // - 1440) / 2 = 240 is left for each bar. This case needs a 1920 x 1080 display.
    const Case cases[] = {
        {"640x480", "resolution = {640, 480}\n", 640, 480, 0, 0, 1.0, 1.0, ""},
        {"asked 1280x720, delivered 640x480", "resolution = {1280, 720}\n", 1280, 720, 0, 0, 2.0, 1.5,
         "INFO: The camera delivers 640 x 480 pictures (asked for 1280 x 720)"},
        {"window 1280x960", "resolution = {640, 480}\nscreenX = 1280\nscreenY = 960\n", 1280, 960, 0, 0, 2.0, 2.0,
         ""},
        {"full screen on 1920x1080", "resolution = {640, 480}\nwindowed = false\n", 1920, 1080, 240, 0, 2.25,
         2.25, ""},
    };
    for (const Case& c : cases) {
        // The case at the clip's own width has the baseline's settings, so its run is reused.
        const SizeRun run = c.windowWidth == kClipWidth ? base : runWithConfig(c.config);
        ASSERT_TRUE(run.result.exited && run.result.exitCode == 0) << c.name << "\n" << run.result.err;
        std::printf("%s: %d of %d frames bound\n", c.name, acceptedCount(run.binds), kClipFrames);
        EXPECT_EQ(run.binds, base.binds) << c.name;
        bool sizeLogged = false;
        for (const std::string& line : run.log) {
            sizeLogged = sizeLogged || line.rfind("INFO: The camera delivers", 0) == 0;
        }
        EXPECT_EQ(sizeLogged, !c.sizeLine.empty()) << c.name;
        if (!c.sizeLine.empty()) {
            EXPECT_GE(findLine(run.log, c.sizeLine), 0) << c.name;
        }
        for (std::size_t i = 0; i < kDumped.size(); ++i) {
            const cv::Mat& frame = run.frames[i];
            ASSERT_EQ(frame.size(), cv::Size(c.windowWidth, c.windowHeight)) << c.name;
            const Coverage coverage = quadCoverage(frame, truth[static_cast<std::size_t>(kDumped[i])], c.left,
                                                   c.top, c.scaleX, c.scaleY);
            EXPECT_GT(coverage.inside, 0.97) << c.name << " frame " << kDumped[i];
            // The allowance is 60 clip pixels of area, scaled to the window: 60 * 2.25 * 2.25 is
            // about 304 when full screen.
            EXPECT_LT(coverage.stray, 60 * c.scaleX * c.scaleY) << c.name << " frame " << kDumped[i];
            // countNonZero takes one channel, so reshape turns each pixel into three columns. The
            // rectangle covers 239 of the left bar's 240 pixels, leaving out the one that touches
            // the picture.
            if (c.left > 0) {
                // The bars beside the picture are black.
                EXPECT_EQ(cv::countNonZero(frame.reshape(1)(cv::Rect(0, 0, 3 * (c.left - 1), frame.rows))), 0)
                    << c.name;
            }
        }
    }
}

} // namespace
} // namespace tessivo::test

// The shadowed render method against the plain one on the same demo frames: surfaces the light
// cannot see show 0.7 x their plain colour (the lit texture), lit ones keep it. The plain run is the
// demo script with render method 0; the frame clock is constant, so both runs show the same scene.
#include "tests/acceptance/demo_run.h"

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdio>
#include <filesystem>
#include <string>

namespace tessivo::test {
namespace {

const std::vector<int> kShadowFrames = {5, 20};

cv::Mat greyOf(const cv::Mat& picture) {
    cv::Mat grey;
    cv::cvtColor(picture, grey, cv::COLOR_BGR2GRAY);
    grey.convertTo(grey, CV_32F);
    return grey;
}

TEST(DemoShadow, ShadowedMethodDarkensWhatTheLightCannotSee) {
    TESSIVO_REQUIRE_DISPLAY();
    const DemoRun& shadowed = demoRun();
    ASSERT_TRUE(shadowed.result.exited && shadowed.result.exitCode == 0) << shadowed.result.err;

    // The same scene drawn plainly.
    TempFolder dir;
    for (const auto& entry : std::filesystem::directory_iterator(demoFolder())) {
        if (entry.path().filename() != "CMakeFiles") {
            std::filesystem::copy(entry.path(), dir.file(entry.path().filename().string()),
                                  std::filesystem::copy_options::recursive);
        }
    }
    std::string script = readTextFile(std::string(TESSIVO_SOURCE_DIR) + "/examples/demo/ar.lua");
    const std::string method = "AR.setRenderMethod(1)";
    ASSERT_NE(script.find(method), std::string::npos);
    script.replace(script.find(method), method.size(), "AR.setRenderMethod(0)");
    ASSERT_TRUE(writeEncipheredAsset(dir.file("ar.dat"), script));
    const RunResult plainRun =
        runTessivo(dir.path(),
                   {"-noerrormsgboxes", "-quitafterframe:" + std::to_string(kShadowFrames.back() + 1),
                    "-constantframetime:0.0333333", "-dumpframes:5,20:" + dir.path().string()},
                   90.0);
    ASSERT_TRUE(plainRun.exited && plainRun.exitCode == 0) << plainRun.err;

    for (int frame : kShadowFrames) {
        char name[64];
        std::snprintf(name, sizeof name, "/clip/frame_%04d.png", frame);
        const cv::Mat camera = cv::imread(demoFolder() + name, cv::IMREAD_COLOR);
        const cv::Mat plain = readPicture(dir.file("frame-" + std::to_string(frame) + ".png"));
        const cv::Mat& lit = shadowed.frames.at(frame);
        ASSERT_FALSE(plain.empty() || lit.empty() || camera.empty()) << "frame " << frame;
        // Figure pixels of the plain picture, away from their edges (edges mix with the camera).
        cv::Mat diff, figure;
        cv::absdiff(plain, camera, diff);
        cv::threshold(greyOf(diff), figure, 3, 255, cv::THRESH_BINARY);
        figure.convertTo(figure, CV_8U);
        cv::rectangle(figure, cv::Rect(530, 0, 110, 60), cv::Scalar(0), cv::FILLED); // the logo
        cv::erode(figure, figure, cv::Mat(), cv::Point(-1, -1), 2);
        const cv::Mat plainGrey = greyOf(plain), litGrey = greyOf(lit);
        int darkened = 0, kept = 0, other = 0, bright = 0;
        for (int y = 0; y < figure.rows; ++y) {
            for (int x = 0; x < figure.cols; ++x) {
                if (!figure.at<unsigned char>(y, x) || plainGrey.at<float>(y, x) < 60.0f) {
                    continue;
                }
                const double ratio = litGrey.at<float>(y, x) / plainGrey.at<float>(y, x);
                (ratio > 0.64 && ratio < 0.76 ? darkened : ratio > 0.94 && ratio < 1.06 ? kept : other)++;
                bright += ratio > 1.06;
            }
        }
        const int total = darkened + kept + other;
        std::printf(
            "frame %d: %d figure pixels, %d at 0.7 of the plain colour, %d kept, %d other (%d brighter)\n",
            frame, total, darkened, kept, other, bright);
        ASSERT_GT(total, 1000) << "frame " << frame;
        EXPECT_GT(darkened, total / 10) << "frame " << frame;
        EXPECT_GT(kept, total / 10) << "frame " << frame;
        // The light only takes away: no surface is brighter than its plain colour.
        EXPECT_LT(bright, total / 100) << "frame " << frame;
    }
}

} // namespace
} // namespace tessivo::test

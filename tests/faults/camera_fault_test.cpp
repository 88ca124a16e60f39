// The camera clip's files removed or cut short while a streamed clip plays: the window keeps the
// last picture and the program goes on to a normal end.
#include "tests/faults/fault_support.h"

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace tessivo::test {
namespace {

// 48 full-HD frames do not fit the memory a clip may take whole, so the clip is read as it plays.
constexpr int clipFrames = 48;

// Clip frame k is one flat colour of its own.
cv::Scalar frameColour(int k) {
    return cv::Scalar(5.0 * k, 255.0 - 5.0 * k, 40.0 + 4.0 * k);
}

std::string framePath(const std::string& folder, int k) {
    char name[32];
    std::snprintf(name, sizeof name, "/%04d.png", k);
    return folder + name;
}

cv::Scalar meanOf(const std::string& path) {
    const cv::Mat picture = readPicture(path);
    EXPECT_FALSE(picture.empty()) << path;
    return picture.empty() ? cv::Scalar() : cv::mean(picture);
}

bool sameColour(const cv::Scalar& a, const cv::Scalar& b) {
    return std::abs(a[0] - b[0]) < 3 && std::abs(a[1] - b[1]) < 3 && std::abs(a[2] - b[2]) < 3;
}

TEST(CameraFault, ClipFilesRemovedOrCutShortWhilePlayingLeaveTheLastPicture) {
    TESSIVO_REQUIRE_DISPLAY();
    struct Case {
        const char* name;
        void (*damage)(const std::string& file);
    };
    const Case cases[] = {
        {"removed", [](const std::string& file) { std::filesystem::remove(file); }},
        {"cut short", [](const std::string& file) { std::filesystem::resize_file(file, 100); }},
    };
    constexpr int heldFrame = 6; // main holds in this frame (counted from 0) while the files are damaged
    constexpr int laterFrame = 20;
    for (const Case& c : cases) {
        TempFolder clip;
        for (int k = 0; k < clipFrames; ++k) {
            ASSERT_TRUE(cv::imwrite(framePath(clip.path(), k), cv::Mat(1080, 1920, CV_8UC3, frameColour(k)),
                                    {cv::IMWRITE_PNG_COMPRESSION, 1}));
        }
        const SceneDir scene(faultConfig, "camera = 'clip:" + clip.path().string() +
                                              "/%04d.png@25'\n"
                                              "function init() end\n"
                                              "calls = 0\n"
                                              "function main()\n"
                                              "  calls = calls + 1\n"
                                              "  if calls == " +
                                              std::to_string(heldFrame + 1) +
                                              " then\n"
                                              "    io.write('held\\n') io.flush()\n" +
                                              waitForFileStatement(clip.file("go")) +
                                              "  end\n"
                                              "end\n");
        RunningProcess process =
            startTessivo(scene.dir.path(), {"-noerrormsgboxes", "-constantframetime:0.04",
                                            "-quitafterframe:" + std::to_string(laterFrame + 1),
                                            "-dumpframes:" + std::to_string(heldFrame) + "," +
                                                std::to_string(laterFrame) + ":" + scene.dir.path().string()});
        ASSERT_TRUE(waitForLine(process.outPath, "held", process.pid, 60.0)) << c.name;
        for (int k = 0; k < clipFrames; ++k) {
            c.damage(framePath(clip.path(), k));
        }
        ASSERT_TRUE(writeTextFile(clip.file("go"), ""));
        const RunResult run = waitTessivo(process, 60.0);
        expectGracefulEnd(run, scene.log());
        EXPECT_FALSE(contains(run.err, "lua error")) << run.err;
        const cv::Scalar held = meanOf(scene.dir.file("frame-" + std::to_string(heldFrame) + ".png"));
        const cv::Scalar later = meanOf(scene.dir.file("frame-" + std::to_string(laterFrame) + ".png"));
        // The clip played up to the damage: the held frame shows its own clip frame.
        EXPECT_TRUE(sameColour(held, frameColour(heldFrame))) << c.name << " " << held;
        // Afterwards the last picture stays.
        EXPECT_TRUE(sameColour(later, held)) << c.name << " " << later << " vs " << held;
    }
}

} // namespace
} // namespace tessivo::test

// What the session hands to the script besides figures: the sound bank behind the sound commands,
// and pictures stamped onto the window over every presented frame.
#include "tests/support/test_support.h"

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace tessivo::test {
namespace {

constexpr std::int16_t kLevel = 12345;

// A stereo 16-bit WAV at 22050 Hz holding kLevel on both channels for the given milliseconds.
std::string constantWav(int milliseconds) {
    const std::uint32_t frames = 22050u * static_cast<std::uint32_t>(milliseconds) / 1000u;
    const std::uint32_t dataBytes = frames * 4u;
    std::string wav;
    auto put32 = [&wav](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            wav.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
        }
    };
    auto put16 = [&wav](std::uint16_t v) {
        wav.push_back(static_cast<char>(v & 0xFF));
        wav.push_back(static_cast<char>(v >> 8));
    };
    wav += "RIFF";
    put32(36 + dataBytes);
    wav += "WAVEfmt ";
    put32(16);
    put16(1);         // PCM
    put16(2);         // channels
    put32(22050);     // rate
    put32(22050 * 4); // bytes per second
    put16(4);         // block align
    put16(16);        // bits
    wav += "data";
    put32(dataBytes);
    for (std::uint32_t i = 0; i < frames * 2; ++i) {
        put16(static_cast<std::uint16_t>(kLevel));
    }
    return wav;
}

TEST(SessionServices, SoundCommandsPlayThroughTheSessionsBank) {
    TESSIVO_REQUIRE_DISPLAY();
    struct Case {
        const char* main;
        const char* stored; // where the sound lies in the scene
        bool heard;
    };
    const Case cases[] = {
        {"if not played then AR.playSound(3, 'beep.wav') played = true end\n", "beep.wav", true},
        {"", "beep.wav", false},
        // Written on Windows: backslashes, and folder names in another letter case.
        {"if not played then AR.playSound(3, 'SOUNDS\\\\beep.wav') played = true end\n", "sounds/beep.wav",
         true},
    };
    // Every frame spends at least 5 ms of processor time, so the run outlasts the sound whatever the
    // machine's speed (the disk driver writes in audio time).
    const std::string pace = "local t = os.clock() while os.clock() - t < 0.005 do end\n";
    for (const Case& c : cases) {
        const SceneDir scene("resolution = {320, 240}\n",
                             std::string("function init() end\nfunction main()\n") + c.main + pace + "end\n");
        std::filesystem::create_directories(scene.dir.file("sounds"));
        ASSERT_TRUE(writeEncipheredFile(scene.dir.file(c.stored), constantWav(300)));
        const std::string output = scene.dir.file("audio.raw");
        const RunResult run = runTessivo(scene.dir.path(), {"-noerrormsgboxes", "-quitafterframe:300"}, 60.0,
                                         {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + output});
        ASSERT_TRUE(run.exited) << run.err;
        EXPECT_EQ(run.exitCode, 0) << run.err;
        const std::string samples = readTextFile(output);
        std::size_t atLevel = 0;
        for (std::size_t at = 0; at + 2 <= samples.size(); at += 2) {
            std::int16_t value = 0;
            std::memcpy(&value, samples.data() + at, 2);
            atLevel += value == kLevel ? 1 : 0;
        }
        if (c.heard) {
            EXPECT_GT(atLevel, 1000u) << "of " << samples.size() / 2 << " samples";
        } else {
            EXPECT_EQ(atLevel, 0u);
        }
    }
}

TEST(SessionServices, StampedPictureLiesOverTheFrame) {
    TESSIVO_REQUIRE_DISPLAY();
    TempDir pictures;
    ASSERT_TRUE(cv::imwrite(pictures.file("red.png"), cv::Mat(8, 8, CV_8UC3, cv::Scalar(0, 0, 255))));
    const SceneDir scene("resolution = {320, 240}\n", "function init() end\n"
                                                      "function main() AR.stretchRect('" +
                                                          pictures.file("red.png") +
                                                          "', 100, 50, 80, 60) end\n");
    const RunResult run = scene.run({"-quitafterframe:4", "-dumpframes:3:" + scene.dir.path()});
    ASSERT_TRUE(run.exited) << run.err;
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const cv::Mat frame = readPicture(scene.dir.file("frame-3.png"));
    ASSERT_FALSE(frame.empty());
    auto isRed = [&frame](int x, int y) {
        const cv::Vec3b p = frame.at<cv::Vec3b>(y, x);
        return p[2] > 200 && p[1] < 50 && p[0] < 50;
    };
    struct Probe {
        int x, y;
        bool red;
    };
    const Probe probes[] = {{101, 51, true},  {178, 108, true}, {140, 80, true},  {98, 80, false},
                            {182, 80, false}, {140, 48, false}, {140, 112, false}};
    for (const Probe& p : probes) {
        EXPECT_EQ(isRed(p.x, p.y), p.red) << p.x << "," << p.y;
    }
}

} // namespace
} // namespace tessivo::test

// The collision sound in the disk audio driver's output, placed in frame time by the periodic tick.
// The disk driver writes at the device rate in wall-clock time while the frame clock is constant, so
// the tick (played every second of frame time: frames 30, 60, ...) is the audio's own frame clock.
#include "tests/acceptance/demo_run.h"
#include "tests/acceptance/demo_schedule.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace tessivo::test {
namespace {

// The mixer's device: 22050 Hz, 16-bit, stereo.
constexpr int kDeviceRate = 22050;
constexpr int kDeviceChannels = 2;
constexpr int kFramesPerTick = 30; // one second of frame time at the clip's rate

// The samples of a mono 16-bit PCM WAVE file (the demo's sounds are 22050 Hz, the device's rate).
std::vector<float> readWave(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<float> samples;
    for (std::size_t at = 12; at + 8 <= bytes.size();) {
        std::uint32_t size = 0;
        std::memcpy(&size, bytes.data() + at + 4, 4);
        if (bytes.compare(at, 4, "data") == 0) {
            for (std::size_t i = at + 8; i + 2 <= at + 8 + size && i + 2 <= bytes.size(); i += 2) {
                std::int16_t s = 0;
                std::memcpy(&s, bytes.data() + i, 2);
                samples.push_back(static_cast<float>(s));
            }
            break;
        }
        at += 8 + size + (size & 1u);
    }
    return samples;
}

// Start times (seconds into the output) where the sound begins: normalised correlation of the
// output with the sound's own samples above `threshold`, one per sound length.
std::vector<double> onsets(const std::vector<float>& output, const std::vector<float>& sound,
                           double threshold, std::vector<double>* scores) {
    std::vector<double> found;
    if (output.size() <= sound.size() || sound.empty()) {
        return found;
    }
    const cv::Mat signal(1, static_cast<int>(output.size()), CV_32F, const_cast<float*>(output.data()));
    const cv::Mat pattern(1, static_cast<int>(sound.size()), CV_32F, const_cast<float*>(sound.data()));
    cv::Mat score;
    cv::matchTemplate(signal, pattern, score, cv::TM_CCORR_NORMED);
    const int length = static_cast<int>(sound.size());
    for (int i = 0; i < score.cols;) {
        if (score.at<float>(0, i) < threshold) {
            ++i;
            continue;
        }
        int best = i;
        for (int j = i; j < std::min(score.cols, i + length); ++j) {
            if (score.at<float>(0, j) > score.at<float>(0, best)) {
                best = j;
            }
        }
        found.push_back(static_cast<double>(best) / kDeviceRate);
        scores->push_back(score.at<float>(0, best));
        i = best + length;
    }
    return found;
}

TEST(DemoSound, CollisionSoundPlaysInTheFramesWhereTheCreaturesTouch) {
    TESSIVO_REQUIRE_DISPLAY();
    const DemoRun& run = demoRun();
    ASSERT_TRUE(run.result.exited && run.result.exitCode == 0) << run.result.err;
    std::vector<float> output;
    for (std::size_t i = 0; i + 1 < run.audio.size(); i += kDeviceChannels) {
        output.push_back(0.5f * (static_cast<float>(run.audio[i]) + static_cast<float>(run.audio[i + 1])));
    }
    ASSERT_GT(output.size(), static_cast<std::size_t>(kDeviceRate)) << "no audio output";

    std::vector<double> tickScores, boingScores;
    const std::vector<double> ticks =
        onsets(output, readWave(demoPlainFolder() + "/tick.wav"), 0.5, &tickScores);
    const std::vector<double> boings =
        onsets(output, readWave(demoPlainFolder() + "/boing.wav"), 0.5, &boingScores);
    std::string report;
    for (std::size_t i = 0; i < ticks.size(); ++i) {
        report += " tick " + std::to_string(ticks[i]) + " (" + std::to_string(tickScores[i]) + ")";
    }
    for (std::size_t i = 0; i < boings.size(); ++i) {
        report += " boing " + std::to_string(boings[i]) + " (" + std::to_string(boingScores[i]) + ")";
    }
    std::printf("audio onsets (seconds into the output, correlation):%s\n", report.c_str());
    // Every second of frame time up to the last frame has its tick, tick n at frame n * kFramesPerTick.
    // Under load a tick can be lost in the output: then the ticks found are numbered by the median
    // spacing between them; otherwise simply in order.
    const int expectedTicks = (demoFrameCount - 1) / kFramesPerTick;
    ASSERT_GE(static_cast<int>(ticks.size()), expectedTicks - 2) << report;
    ASSERT_LE(static_cast<int>(ticks.size()), expectedTicks) << report;
    std::vector<int> tickNumbers;
    if (static_cast<int>(ticks.size()) == expectedTicks) {
        for (int n = 1; n <= expectedTicks; ++n) {
            tickNumbers.push_back(n);
        }
    } else {
        std::vector<double> gaps;
        for (std::size_t i = 1; i < ticks.size(); ++i) {
            gaps.push_back(ticks[i] - ticks[i - 1]);
        }
        std::nth_element(gaps.begin(), gaps.begin() + gaps.size() / 2, gaps.end());
        const double tickSpacing = gaps[gaps.size() / 2];
        ASSERT_GT(tickSpacing, 0.0) << report;
        for (double tick : ticks) {
            tickNumbers.push_back(1 + static_cast<int>(std::lround((tick - ticks.front()) / tickSpacing)));
        }
    }

    // The frame (in frame time) at which an output time falls, between the ticks around it.
    const auto frameAt = [&](double seconds) {
        std::size_t k = 1;
        while (k + 1 < ticks.size() && ticks[k] < seconds) {
            ++k;
        }
        const double share = (seconds - ticks[k - 1]) / (ticks[k] - ticks[k - 1]);
        return kFramesPerTick * (tickNumbers[k - 1] + share * (tickNumbers[k] - tickNumbers[k - 1]));
    };
    const WalkerCourse course = walkerCourse(demoFrameCount);
    ASSERT_EQ(boings.size(), course.touchFrames.size()) << report;
    for (std::size_t i = 0; i < boings.size(); ++i) {
        std::printf("collision sound %zu at frame %.1f, touch at frame %d (seen between %d and %d)\n", i,
                    frameAt(boings[i]), course.touchFrames[i], course.touchEarliest[i], course.touchLatest[i]);
        // The viewer meets the touch within the frames its pose disagreement allows. The output fixes
        // frame time only at the ticks (the wall-clock pace of frames between them varies with the
        // machine's load), so the sound must fall between the ticks around those frames.
        const double earliest = kFramesPerTick * std::floor(course.touchEarliest[i] / double(kFramesPerTick));
        const double latest = kFramesPerTick * std::ceil(course.touchLatest[i] / double(kFramesPerTick));
        EXPECT_GE(frameAt(boings[i]), earliest) << report;
        EXPECT_LE(frameAt(boings[i]), latest) << report;
    }
}

} // namespace
} // namespace tessivo::test

/*
 * Checks how a clip name splits into path and rate, how a clock time becomes a frame index, and
 * which picture an opened clip shows at a given time. The clip tests write numbered grey frames
 * into a temporary folder, open them with openClip and read the number back from the grey level,
 * so a wrong frame appears as a wrong number. They run once with the default memory limit and once
 * with zero, and both runs expect the same pictures except where files are removed after opening.
 * The last tests try paths that are no clip and folders without capture devices.
 */
#include "platform/capture/clip_source.h"

#include "platform/capture/video_devices.h"
#include "tests/capture/clip_fixtures.h"

#include <opencv2/imgcodecs.hpp>

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

namespace tessivo {
namespace {

TEST(ClipName, PathAndOptionalRate) {
    struct Case {
        const char* name;
        std::optional<std::string> path;
        double rate;
    };
    const Case cases[] = {
        {"clip:frames/%04d.png", "frames/%04d.png", 0.0},
        {"clip:frames/%04d.png@25", "frames/%04d.png", 25.0},
        {"clip:demo.mp4@12.5", "demo.mp4", 12.5},
        {"clip:me@home.avi", "me@home.avi", 0.0}, // text after '@' is no rate: part of the path
        {"clip:a.avi@0", "a.avi@0", 0.0},         // a rate must be positive
        {"clip:a.avi@", "a.avi@", 0.0},
        {"clip:", std::nullopt, 0.0},
        {"clip:@25", std::nullopt, 0.0},
        {"Clip:a.avi", std::nullopt, 0.0},
        {"USB Camera", std::nullopt, 0.0},
    };
    for (const Case& c : cases) {
        std::optional<ClipRequest> request = parseClipName(c.name);
        // Stops at a mismatch, so that *c.path below is read only when both optionals hold a
        // value.
        ASSERT_EQ(request.has_value(), c.path.has_value()) << c.name;
        if (request) {
            EXPECT_EQ(request->path, *c.path) << c.name;
            // An exact comparison works here because 0.0, 12.5 and 25.0 have exact binary forms;
            // 0.0 means the name gave no rate.
            EXPECT_EQ(request->framesPerSecond, c.rate) << c.name;
        }
    }
}

TEST(SequencePattern, ExpandsOneDecimalConversion) {
    struct Case {
        const char* pattern;
        long long index;
        std::optional<std::string> path;
    };
    // The width is a minimum, so 123456 keeps its six digits under %04d, and "%%" becomes one
    // percent sign without counting as the conversion. No conversion, two of them, another type, a
    // width of 99 or a cut-off one give no path.
    const Case cases[] = {
        {"f%04d.png", 7, "f0007.png"},        {"f%d.png", 12, "f12.png"},
        {"f%3d.png", 5, "f  5.png"},          {"100%%/f%02d.png", 3, "100%/f03.png"},
        {"f%04d.png", 123456, "f123456.png"}, {"f%s.png", 1, std::nullopt},
        {"f%d_%d.png", 1, std::nullopt},      {"plain.png", 1, std::nullopt},
        {"f%99d.png", 1, std::nullopt},       {"f%", 1, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sequenceFramePath(c.pattern, c.index), c.path) << c.pattern;
    }
}

TEST(ClipClock, ThirtyTwoBitFrameTimesLandOnWholeFrames) {
    // The framework's frame time is a 32-bit float: 1/25 s is a little below 0.04.
    double clock = 0.0;
    // 0.04f is about 9e-10 below 0.04. After 20000 steps the clock is some 0.00045 of a frame
    // short, so plain rounding down would give the frame before.
    for (long long frame = 0; frame < 20000; ++frame) {
        ASSERT_EQ(clipFrameIndexAt(clock, 25.0), frame);
        clock += static_cast<double>(0.04f);
    }
    EXPECT_EQ(clipFrameIndexAt(-1.0, 25.0), 0);
    // 0.0395 * 25 is 0.9875, which is 0.0125 short of frame 1 and so outside the margin.
    EXPECT_EQ(clipFrameIndexAt(0.0395, 25.0), 0); // the margin is a hundredth of a frame
}

// Frames shown at clock times k / rate for k = 0 .. count-1.
std::vector<int> framesShown(CaptureDevice& clip, double rate, int count) {
    std::vector<int> shown;
    double clock = 0.0;
    for (int k = 0; k < count; ++k) {
        shown.push_back(test::frameNumberOf(*clip.picture(clock)));
        // Rounds the step to 32 bits before adding it, so the clock drifts as one fed by the
        // framework's frame times does.
        clock += static_cast<double>(static_cast<float>(1.0 / rate));
    }
    return shown;
}

// The parameter is the memory limit passed to openClip: with the default these short clips are
// decoded at opening, with zero their frames are read when asked for.
class ClipSource : public ::testing::TestWithParam<std::size_t> {
protected:
    std::size_t memoryLimit() const { return GetParam(); }
    test::TempFolder folder;
};

TEST_P(ClipSource, SequenceLoopsAtTheGivenRate) {
    // The files are f001.png to f004.png without an f000.png, so the clip has to find its first
    // number; the pictures still count from 0.
    test::writeNumberedSequence(folder.path(), "f%03d.png", 4, 32, 24, 1);
    auto clip = openClip({(folder / "f%03d.png").string(), 25.0}, memoryLimit());
    ASSERT_TRUE(clip);
    EXPECT_EQ(framesShown(*clip, 25.0, 10), (std::vector<int>{0, 1, 2, 3, 0, 1, 2, 3, 0, 1}));
}

TEST_P(ClipSource, SequenceWithoutRatePlaysThirtyFramesASecond) {
    test::writeNumberedSequence(folder.path(), "f%d.png", 5, 16, 16);
    auto clip = openClip({(folder / "f%d.png").string(), 0.0}, memoryLimit());
    ASSERT_TRUE(clip);
    EXPECT_EQ(framesShown(*clip, 30.0, 7), (std::vector<int>{0, 1, 2, 3, 4, 0, 1}));
    EXPECT_EQ(test::frameNumberOf(*clip->picture(0.5)), 0); // frame 15 of a 5-frame loop
}

TEST_P(ClipSource, VideoLoopsAtItsOwnRate) {
    if (!test::writeNumberedVideo(folder / "clip.avi", 6, 20.0, 64, 48)) {
        GTEST_SKIP() << "no MJPG writer";
    }
    auto clip = openClip({(folder / "clip.avi").string(), 0.0}, memoryLimit());
    ASSERT_TRUE(clip);
    // The last of the 14 steps has index 13, and 13 % 6 is 1.
    EXPECT_EQ(framesShown(*clip, 20.0, 14), (std::vector<int>{0, 1, 2, 3, 4, 5, 0, 1, 2, 3, 4, 5, 0, 1}));
    // Jumping ahead and back again.
    EXPECT_EQ(test::frameNumberOf(*clip->picture(0.25)), 5);
    // Going from frame 5 to frame 1 cannot be done by reading on, so a streamed video has to go
    // back in the file.
    EXPECT_EQ(test::frameNumberOf(*clip->picture(0.05)), 1);
}

TEST_P(ClipSource, EveryPictureHasTheFirstFramesSize) {
    test::writeNumberedSequence(folder.path(), "f%d.png", 1, 40, 30);
    // The second file is twice as wide and less high than the first, so it has to be resized both
    // ways. Flat grey survives that, and its number stays readable.
    cv::imwrite((folder / "f1.png").string(), test::numberedFrame(1, 80, 20));
    auto clip = openClip({(folder / "f%d.png").string(), 10.0}, memoryLimit());
    ASSERT_TRUE(clip);
    for (double clock : {0.0, 0.1}) {
        const CapturePicture* picture = clip->picture(clock);
        EXPECT_EQ(picture->width, 40);
        EXPECT_EQ(picture->height, 30);
        EXPECT_EQ(picture->bgr.size(), 40u * 30u * 3u);
    }
    EXPECT_EQ(test::frameNumberOf(*clip->picture(0.1)), 1);
}

TEST_P(ClipSource, RemovedSequenceFramesLeaveAPictureShowing) {
    test::writeNumberedSequence(folder.path(), "f%d.png", 4, 16, 16);
    auto clip = openClip({(folder / "f%d.png").string(), 10.0}, memoryLimit());
    ASSERT_TRUE(clip);
    EXPECT_EQ(test::frameNumberOf(*clip->picture(0.1)), 1);
    // Only frame 1 has been asked for by now, so the streamed clip meets the gap when it is asked
    // for frame 3.
    std::filesystem::remove(folder / "f2.png");
    std::filesystem::remove(folder / "f3.png");
    const int shownAfterRemoval = test::frameNumberOf(*clip->picture(0.3));
    if (memoryLimit() == 0) {
        EXPECT_EQ(shownAfterRemoval, 1); // streamed: the last picture read stays
    } else {
        EXPECT_EQ(shownAfterRemoval, 3); // decoded at open: the clip plays on
    }
    // Index 4 wraps to 0, and f0.png is still on disk, so both kinds of clip show it.
    EXPECT_EQ(test::frameNumberOf(*clip->picture(0.4)), 0);
}

TEST_P(ClipSource, TruncatedVideoLeavesAPictureShowing) {
    if (!test::writeNumberedVideo(folder / "clip.avi", 6, 10.0, 32, 32)) {
        GTEST_SKIP() << "no MJPG writer";
    }
    auto clip = openClip({(folder / "clip.avi").string(), 0.0}, memoryLimit());
    ASSERT_TRUE(clip);
    EXPECT_EQ(test::frameNumberOf(*clip->picture(0.2)), 2);
    std::filesystem::resize_file(folder / "clip.avi", 0);
    // At 10 frames a second these times mean frames 3, 5, 1, 1 and 1 of the six: reading on,
    // wrapping round and staying after the wrap. Which picture shows is left open, only that it is
    // a numbered one.
    for (double clock : {0.3, 0.5, 0.7, 1.3, 0.1}) {
        const int shown = test::frameNumberOf(*clip->picture(clock));
        EXPECT_GE(shown, 0) << clock; // always a whole picture of the clip
        EXPECT_EQ(clip->picture(clock)->bgr.size(), 32u * 32u * 3u);
    }
}

INSTANTIATE_TEST_SUITE_P(DecodedAtOpenOrStreamed, ClipSource, ::testing::Values(defaultClipMemoryLimit, 0u),
                         [](const auto& info) { return info.param == 0 ? "Streamed" : "InMemory"; });

TEST(ClipOpen, FailsForWhatIsNoClip) {
    test::TempFolder folder;
    std::ofstream(folder / "notes.txt") << "no picture here";
    std::filesystem::create_directory(folder / "sub");
    const std::string paths[] = {
        (folder / "missing.png").string(), (folder / "missing/%04d.png").string(),
        (folder / "notes.txt").string(),   (folder / "sub").string(),
        (folder / "f%s.png").string(),
    };
    for (const std::string& path : paths) {
        EXPECT_FALSE(openClip({path, 0.0})) << path;
    }
}

TEST(VideoDevices, FilesThatAreNoCaptureDevicesAreNotListed) {
    test::TempFolder folder;
    // video0 and video12 have the name of a device but are ordinary files, so the name alone must
    // not get them listed.
    for (const char* name : {"video0", "video12", "videoX", "media0"}) {
        std::ofstream(folder / name) << "x";
    }
    EXPECT_TRUE(listVideoCaptureDevices(folder.path().c_str()).empty());
    EXPECT_TRUE(listVideoCaptureDevices((folder / "absent").c_str()).empty());
}

} // namespace
} // namespace tessivo

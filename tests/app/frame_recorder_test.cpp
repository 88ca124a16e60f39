/*
 * Writes small uniform pictures through FrameRecorder and checks how many video frames come out. A
 * frame time of 0.0 selects real-time recording, where the time on screen decides the count; a
 * positive one gives one video frame per drawn frame.
 */
#include "platform/framework/frame_recorder.h"

#include "tests/support/test_support.h"

#include <gtest/gtest.h>
#include <opencv2/videoio.hpp>

namespace tessivo {
namespace {

TEST(FrameRecorder, RealTimeRunsKeepTheirPaceAtThirtyFramesASecond) {
    test::TempDir folder;
    const std::string path = folder.file("run.avi");
    std::vector<std::uint8_t> bgr(32 * 24 * 3, 100);
    {
        // The recorder lives in its own block so that its destructor has finished the file before
        // VideoCapture opens it below.
        FrameRecorder recorder(path, 0.0);
        // 0.1 s, 0.01 s (no new video frame due), 0.2 s, 0.05 s on screen: 0.36 s in all.
        const double times[] = {0.1, 0.01, 0.2, 0.05};
        // Counts follow the summed time at 30 frames a second, rounded down: 0.1 s gives 3, 0.11 s
        // gives 3.3 and so still 3, 0.31 s gives 9, 0.36 s gives 10.
        const long expected[] = {3, 3, 9, 10};
        for (int i = 0; i < 4; ++i) {
            recorder.addFrame(bgr, 32, 24, times[i]);
            EXPECT_EQ(recorder.framesWritten(), expected[i]) << i;
        }
    }
    cv::VideoCapture capture(path);
    ASSERT_TRUE(capture.isOpened());
    EXPECT_NEAR(capture.get(cv::CAP_PROP_FPS), realTimeRecordingRate, 0.01);
    EXPECT_EQ(static_cast<long>(capture.get(cv::CAP_PROP_FRAME_COUNT)), 10);
}

TEST(FrameRecorder, ConstantFrameTimeWritesOneVideoFramePerFrame) {
    test::TempDir folder;
    FrameRecorder recorder(folder.file("run.mp4"), 0.04);
    std::vector<std::uint8_t> bgr(32 * 24 * 3, 100);
    for (int i = 0; i < 5; ++i) {
        recorder.addFrame(bgr, 32, 24, 0.04);
    }
    recorder.addFrame(bgr, 16, 16, 0.04); // another size after a mode change is left out
    EXPECT_EQ(recorder.framesWritten(), 5);
    EXPECT_EQ(recordingCodec("x.MP4"), "mp4v");
    EXPECT_EQ(recordingCodec("x.avi"), "MJPG");
}

} // namespace
} // namespace tessivo

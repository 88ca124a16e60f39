// -record:FILE: the presented frames in a video at the run's frame rate.
#include "tests/support/test_support.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>


namespace tessivo::test {
namespace {

// Runs the minimal example with recording on, reads the video back with OpenCV and compares it
// with PNG dumps from the same run, while the second test covers a target that cannot be opened.
TEST(Recorder, WritesEveryPresentedFrameAtTheConstantFrameRate) {
    TESSIVO_REQUIRE_DISPLAY();
    for (const char* name : {"run.avi", "run.mp4"}) {
        TempDir scene;
        copyExampleScene("minimal", scene.path());
        const std::string video = scene.file(name);
        const RunResult run = runTessivo(scene.path(), {"-quitafterframe:12", "-noerrormsgboxes",
                                                        "-constantframetime:0.04", "-record:" + video,
                                                        "-dumpframes:0,11:" + scene.path()});
        ASSERT_TRUE(run.exited) << run.err;
        EXPECT_EQ(run.exitCode, 0) << run.err;
        cv::VideoCapture capture(video);
        ASSERT_TRUE(capture.isOpened()) << name;
        // A step of 0.04 s a frame is 1 / 0.04 = 25 frames per second.
        EXPECT_NEAR(capture.get(cv::CAP_PROP_FPS), 25.0, 0.01) << name;
        std::vector<cv::Mat> frames;
        cv::Mat frame;
        while (capture.read(frame)) {
            // read may reuse the buffer of frame, so without the clone the stored pictures could
            // all share the last one's pixels.
            frames.push_back(frame.clone());
        }
        // Quitting after 12 frames leaves numbers 0 to 11, so the two dumps compared below are the
        // first and the last.
        ASSERT_EQ(frames.size(), 12u) << name;
        EXPECT_EQ(frames[0].size(), cv::Size(640, 480));
        // The video's frames are the presented ones (up to the codec's loss).
        for (const auto& [index, dump] : {std::pair{0, "frame-0.png"}, std::pair{11, "frame-11.png"}}) {
            cv::Mat difference;
            cv::absdiff(frames[static_cast<std::size_t>(index)], readPicture(scene.file(dump)), difference);
            const cv::Scalar mean = cv::mean(difference);
            // The sum over three channels stays below 12, an average of under 4 levels of 255 per
            // channel.
            EXPECT_LT(mean[0] + mean[1] + mean[2], 12.0) << name << " frame " << index;
        }
    }
}

TEST(Recorder, AFileThatCannotBeWrittenIsReportedAndTheRunGoesOn) {
    TESSIVO_REQUIRE_DISPLAY();
    TempDir scene;
    copyExampleScene("minimal", scene.path());
    const RunResult run = runTessivo(scene.path(), {"-quitafterframe:3", "-noerrormsgboxes",
                                                    "-record:/nonexistent-folder/run.avi"});
    ASSERT_TRUE(run.exited) << run.err;
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // Exactly one report over three frames: the failure must not be repeated for each frame.
    EXPECT_EQ(countOf(run.err, "tessivo: cannot record to /nonexistent-folder/run.avi"), 1u) << run.err;
}

} // namespace
} // namespace tessivo::test

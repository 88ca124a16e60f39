/*
 * Checks camera input with clips written on the spot, so no webcam is needed. The first group of
 * tests opens a source object, grabs pictures and advances its clock by hand; the gray level of a
 * picture tells which clip frame it shows. The second group uses the session functions, which keep
 * their source between calls without a handle, and compares the exact text they leave in ar.log.
 * Those tests run with the clip folder as working directory.
 */
#include "app/lifecycle/camera.h"
#include "app/lifecycle/session_camera.h"

#include "platform/event_log/event_log.h"
#include "platform/message_box/message_box.h"
#include "tests/capture/clip_fixtures.h"

#include <opencv2/imgcodecs.hpp>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace tessivo {
namespace {

TEST(Camera, PicturesAreBgrWithTheBottomRowFirst) {
    test::ClipFolder folder;
    // Top-left quarter red (BGR 0, 0, 255), the rest blue.
    cv::Mat frame(60, 80, CV_8UC3, cv::Scalar(255, 0, 0));
    frame(cv::Rect(0, 0, 40, 30)).setTo(cv::Scalar(0, 0, 255));
    // PNG is lossless, which is what allows the exact colour comparisons below.
    cv::imwrite((folder / "f0.png").string(), frame);
    auto source = openCamera("clip:" + (folder / "f%d.png").string(), 80, 60);
    ASSERT_TRUE(source);
    const CapturePicture* picture = grabFrame(source.get());
    ASSERT_NE(picture, nullptr);
    ASSERT_EQ(picture->bgr.size(), 80u * 60u * 3u);
    const cv::Vec3b red(0, 0, 255), blue(255, 0, 0);
    for (int row = 0; row < 60; ++row) {
        // Buffer row r holds picture row 59 - r, so picture rows 0 to 29 lie in buffer rows 59
        // down to 30.
        const bool topHalfOfPicture = row >= 30; // the last rows of the buffer
        EXPECT_EQ(test::pixelAt(*picture, 0, row), topHalfOfPicture ? red : blue) << row;
        // Columns 39 and 40 lie on either side of the colour edge, so a mirrored or shifted row
        // would fail too.
        EXPECT_EQ(test::pixelAt(*picture, 39, row), topHalfOfPicture ? red : blue) << row;
        EXPECT_EQ(test::pixelAt(*picture, 40, row), blue) << row;
    }
}

TEST(Camera, ClipFollowsTheFrameClockNotTheWallClock) {
    test::ClipFolder folder;
    test::writeNumberedSequence(folder.path(), "f%02d.png", 5, 16, 16);
    auto source = openCamera("clip:" + (folder / "f%02d.png").string() + "@25", 640, 480);
    ASSERT_TRUE(source);
    // Presented frame N at -constantframetime:0.04 shows clip frame N mod 5.
    for (int frame = 0; frame < 60; ++frame) {
        const CapturePicture* picture = grabFrame(source.get());
        ASSERT_EQ(test::frameNumberOf(*picture), frame % 5) << frame;
        EXPECT_EQ(test::frameNumberOf(*grabFrame(source.get())), frame % 5); // grabbing twice changes nothing
        // At 25 frames a second one step is one frame. 0.04f is slightly less than 0.04, so in
        // double arithmetic simply cutting off time * 25 would still give frame 0 after the first
        // step; the source has to absorb that rounding.
        advanceCameraClock(source.get(), 0.04f);
    }
}

TEST(Camera, TheSizeInEffectIsTheSourcesNotTheRequest) {
    test::ClipFolder folder;
    cv::imwrite((folder / "still.png").string(), test::numberedFrame(2, 320, 240));
    auto source = openCamera("clip:" + (folder / "still.png").string(), 640, 480);
    ASSERT_TRUE(source);
    // A clip has no webcam behind it, which the index shows as -1.
    EXPECT_EQ(source->deviceIndex, -1);
    for (int frame = 0; frame < 3; ++frame) {
        const CapturePicture* picture = grabFrame(source.get());
        EXPECT_EQ(picture->width, 320);
        EXPECT_EQ(picture->height, 240);
        EXPECT_EQ(test::frameNumberOf(*picture), 2);
        // Half-second steps go past the only frame there is, and it must stay on show.
        advanceCameraClock(source.get(), 0.5);
    }
}

TEST(Camera, NoSourceGivesNoPicture) {
    // An empty source is valid input to all three calls, so callers may run the frame loop without
    // a camera.
    std::unique_ptr<CaptureSource> source;
    EXPECT_EQ(grabFrame(source.get()), nullptr);
    advanceCameraClock(source.get(), 1.0);
    closeCamera(source);
    EXPECT_FALSE(source);
}

TEST(Camera, UnknownNamesOpenNothing) {
    // Without the clip prefix a name only opens a webcam whose card name is exactly that text.
    for (const std::string& listed : listCameraNames()) {
        EXPECT_FALSE(listed.empty());
    }
    EXPECT_FALSE(openCamera("clip:" + std::string("/nonexistent/clip.avi"), 640, 480));
    // The control character makes it very unlikely that a real card bears this name.
    EXPECT_FALSE(openCamera("No Such Camera \x01", 640, 480));
}

// The frame number the session camera's picture shows, or -1 without a picture.
int frameNumberOf(const std::optional<CameraPicture>& picture) {
    if (!picture) {
        return -1;
    }
    // The decoder in the fixtures takes a CapturePicture, while the session hands out a bare pixel
    // pointer. The byte count therefore comes from width * height * 3, with rows packed without
    // padding.
    CapturePicture copy{picture->width, picture->height, {}};
    const std::size_t bytes = static_cast<std::size_t>(picture->width) * picture->height * 3;
    copy.bgr.assign(picture->pixels, picture->pixels + bytes);
    return test::frameNumberOf(copy);
}

// The session's camera step in a scene folder with a fresh ar.log.
class SessionCamera : public ::testing::Test {
protected:
    // The folder change comes first, so that ar.log and relative clip names resolve inside the
    // test's own folder.
    void SetUp() override {
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(folder_.path());
        writeLog("", false);
        setMessageBoxesSuppressed(true);
    }
    // The session camera outlives a test unless closed here. In this fixture the empty writeLog
    // call precedes each read or removal of ar.log and the return to the old folder; keep that
    // order.
    void TearDown() override {
        closeSessionCamera();
        writeLog("", false);
        std::filesystem::current_path(previous_);
    }
    std::string logText() {
        writeLog("", false);
        std::ifstream in("ar.log");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    test::ClipFolder folder_;
    std::filesystem::path previous_;
};

TEST_F(SessionCamera, NamedClipOpensWithTheSetupLines) {
    test::writeNumberedSequence(folder_.path(), "f%d.png", 2, 8, 8);
    // The frames are 8 x 8, so this request must produce the line about the delivered size.
    ASSERT_TRUE(openSessionCamera("clip:f%d.png", 640, 480));
    ASSERT_TRUE(grabSessionFrame());
    EXPECT_EQ(logText(), "SETUP: Setting up specified device\nSETUP: clip:f%d.png\n"
                         "INFO: The camera delivers 8 x 8 pictures (asked for 640 x 480)\n"
                         "INFO: Succeed to setup capture device\n\n");
    // Opening again replaces the source; at the size asked for nothing is said about it.
    writeLog("", false);
    // Removing the file lets the next comparison cover the second opening alone.
    std::filesystem::remove("ar.log");
    ASSERT_TRUE(openSessionCamera("clip:f%d.png@5", 8, 8));
    EXPECT_EQ(logText(), "SETUP: Setting up specified device\nSETUP: clip:f%d.png@5\n"
                         "INFO: Succeed to setup capture device\n\n");
    // At 5 frames a second, 0.2 seconds is one frame, so the clip moves from frame 0 to 1.
    advanceSessionCamera(0.2f);
    EXPECT_EQ(frameNumberOf(grabSessionFrame()), 1);
}

TEST_F(SessionCamera, NoCameraAtAllLogsTheFailureAndShowsTheBox) {
    // With a webcam present the fallback could succeed, and the failure expected below would not
    // occur.
    if (!listCameraNames().empty()) {
        GTEST_SKIP() << "this machine has a webcam to fall back to";
    }
    ::testing::internal::CaptureStderr();
    // Suppressed message boxes put their text on standard error, so the capture has to start
    // before this call.
    EXPECT_FALSE(openSessionCamera("clip:missing.avi", 640, 480));
    const std::string shown = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(grabSessionFrame());
    EXPECT_EQ(shown, "Error\n利用可能なカメラが見つかりませんでした\n");
    EXPECT_EQ(logText(), "SETUP: Setting up specified device\nSETUP: clip:missing.avi\n"
                         "INFO: Try another devices....\nERROR: Failed to setup capture device\n");
}

} // namespace
} // namespace tessivo

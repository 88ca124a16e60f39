/*
 * Runs argument lists through parseFrameworkSwitches and checks the resulting record, with no
 * window or device involved. Well-formed switches set their field, while malformed or unknown ones
 * leave the defaults and raise no error.
 */
#include "platform/framework/framework.h"

#include <gtest/gtest.h>

#include <vector>

namespace tessivo {
namespace {

FrameworkSwitches parse(std::vector<const char*> args) {
    // The program name goes in front, as in a real argv, so the cases list just the arguments
    // after it.
    args.insert(args.begin(), "tessivo");
    return parseFrameworkSwitches(static_cast<int>(args.size()), args.data());
}

TEST(FrameworkSwitches, ReadsValuesAndIgnoresTheRest) {
    // The mixed capitals of -NoErrorMsgBoxes show that letter case does not matter. The bare word
    // "scene" and switches without a field checked here must not disturb the others.
    const FrameworkSwitches s =
        parse({"scene", "-quitafterframe:5", "-NoErrorMsgBoxes", "-constantframetime:0.04", "-width:320",
               "-height:200", "-startx:-10", "-starty:20", "-forcevsync:0", "-adapter:1", "-forcehal",
               "-nostats", "-automation", "-relaunchmce", "-listcameras"});
    EXPECT_EQ(s.quitAfterFrame, 5);
    EXPECT_TRUE(s.noErrorMessageBoxes);
    EXPECT_DOUBLE_EQ(s.constantFrameTime, 0.04);
    EXPECT_EQ(s.width, 320);
    EXPECT_EQ(s.height, 200);
    // A separate flag records that a start position was given, since negative positions such as
    // -10 are valid and cannot stand for "not set".
    EXPECT_TRUE(s.hasStartX);
    EXPECT_EQ(s.startX, -10);
    EXPECT_EQ(s.startY, 20);
    EXPECT_EQ(s.forceVsync, 0);
    EXPECT_EQ(s.adapter, 1);
    EXPECT_TRUE(s.listCameras);
}

TEST(FrameworkSwitches, MalformedValuesChangeNothing) {
    // A value that is missing, not a number or out of range drops its switch. One bad entry, as in
    // "1,a", drops the whole list, and so does a list without a folder. A slash does not introduce
    // a switch.
    const FrameworkSwitches s =
        parse({"-quitafterframe:x", "-quitafterframe:", "-width:-3", "-forcevsync:2", "-constantframetime:-1",
               "-dumpframes:1,a:dir", "-dumpframes:1,2", "-startx", "/windowed"});
    const FrameworkSwitches defaults;
    EXPECT_EQ(s.quitAfterFrame, defaults.quitAfterFrame);
    EXPECT_EQ(s.width, defaults.width);
    EXPECT_EQ(s.forceVsync, defaults.forceVsync);
    EXPECT_EQ(s.constantFrameTime, defaults.constantFrameTime);
    EXPECT_TRUE(s.dumpFrames.empty());
    EXPECT_FALSE(s.hasStartX);
    EXPECT_FALSE(s.forceWindowed);
}

TEST(FrameworkSwitches, RecordingAndTrackingSwitches) {
    const FrameworkSwitches s = parse({"-record:/tmp/out dir/run.mp4", "-TrackingView", "-trackinglog"});
    // The switch name ignores case, but the path is kept as typed, spaces included.
    EXPECT_EQ(s.recordPath, "/tmp/out dir/run.mp4");
    EXPECT_TRUE(s.trackingView);
    EXPECT_TRUE(s.trackingLog);
    const FrameworkSwitches none = parse({"-record:", "-record"});
    EXPECT_EQ(none.recordPath, "");
    EXPECT_FALSE(none.trackingView);
}

TEST(FrameworkSwitches, DumpFramesListAndFolder) {
    const FrameworkSwitches s = parse({"-dumpframes:0,7,12:/tmp/out:dir"});
    EXPECT_EQ(s.dumpFrames, (std::vector<int>{0, 7, 12}));
    // The first colon after the numbers ends the list; any later one belongs to the folder name,
    // so "/tmp/out:dir" comes through whole.
    EXPECT_EQ(s.dumpDirectory, "/tmp/out:dir");
    EXPECT_EQ(parse({"-resetafterframe:3,5"}).resetAfterFrames, (std::vector<int>{3, 5}));
    // A trailing comma makes the whole list invalid: the 3 before it is not kept.
    EXPECT_TRUE(parse({"-resetafterframe:3,"}).resetAfterFrames.empty());
}

TEST(FrameworkSwitches, LastOfWindowedAndFullScreenWins) {
    // The later switch also clears the earlier one, so the two flags are not both set.
    EXPECT_TRUE(parse({"-fullscreen", "-windowed"}).forceWindowed);
    EXPECT_FALSE(parse({"-fullscreen", "-windowed"}).forceFullScreen);
    EXPECT_TRUE(parse({"-windowed", "-fullscreen"}).forceFullScreen);
}

} // namespace
} // namespace tessivo

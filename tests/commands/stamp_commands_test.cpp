/*
 * Tests the script command that queues a picture with a target rectangle, and the queue behind it,
 * without drawing anything. The fixture writes a bitmap, empties the queue and sets the window
 * flag; the tests then build calls as Lua text, run them and look at what was queued. Wrong
 * argument types raise an error, whereas a missing window, an unusable file or an empty area queue
 * nothing and raise none. The StampQueue tests go past the script and check which rectangles cover
 * others and so drop them from the queue.
 */
#include "script/stamp_commands.h"

#include "platform/stamp/stamp_queue.h"
#include "tests/assets/asset_test_files.h"
#include "tests/commands/stamp_test_support.h"
#include "tests/script/script_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace tessivo {
namespace {

// A folder with the test bitmap and a file that is no picture; the window is there unless a test
// says otherwise.
class StretchRect : public ::testing::Test {
protected:
    void SetUp() override {
        bitmap = folder.path("stamp.bmp");
        ASSERT_TRUE(test::writeTestBitmap(bitmap));
        notAPicture = folder.path("notes.bmp");
        // The text starts with the BM signature of a bitmap file, so it takes more than the first
        // two bytes to turn it down.
        test::writeBytes(notAPicture, "BM but no bitmap");
        // The queue and the window flag are shared by the whole process, so they are reset here
        // and again in TearDown to keep tests apart.
        discardQueuedStamps();
        setStampWindowAvailable(true);
    }
    void TearDown() override {
        setStampWindowAvailable(false);
        discardQueuedStamps();
    }

    // Both parts go into the call as raw Lua text, which lets a test pass nil or a table; with
    // empty numbers the comma is left out too, so the file is the only argument.
    std::string call(const std::string& file, const std::string& numbers) const {
        return "AR.stretchRect(" + file + (numbers.empty() ? "" : ", " + numbers) + ")";
    }
    std::string quoted(const std::string& path) const { return "'" + path + "'"; }

    test::TemporaryFolder folder;
    test::CommandState lua;
    std::string bitmap;
    std::string notAPicture;
};

TEST_F(StretchRect, EachFailingArgumentRaisesATypeErrorAndQueuesNothing) {
    const std::string file = quoted(bitmap);
    const std::string calls[] = {
        "AR.stretchRect()",
        call("nil", "0, 0, 4, 2"),
        call("{}", "0, 0, 4, 2"),
        call(file, ""),
        call(file, "'left', 0, 4, 2"),
        call(file, "0, nil, 4, 2"),
        call(file, "0, 0, {}, 2"),
        call(file, "0, 0, 4, 'tall'"),
        call(file, "0, 0, 4"),
    };
    for (const std::string& c : calls) {
        EXPECT_EQ(lua.run(c), "bad arguments(type error)") << c;
        EXPECT_EQ(queuedStampCount(), 0u) << c;
    }
}

TEST_F(StretchRect, QueuesThePictureWithItsRectangleTruncated) {
    ASSERT_EQ(lua.run(call(quoted(bitmap), "1.9, -2.5, '30', 20.7")), "");
    auto stamps = takeQueuedStamps();
    ASSERT_EQ(stamps.size(), 1u);
    // Values are cut towards zero, so -2.5 becomes -2 and not -3, and the string '30' counts as a
    // number.
    EXPECT_EQ(stamps[0].rect.x, 1);
    EXPECT_EQ(stamps[0].rect.y, -2);
    EXPECT_EQ(stamps[0].rect.width, 30);
    EXPECT_EQ(stamps[0].rect.height, 20);
    ASSERT_EQ(stamps[0].picture.width, test::bitmapWidth);
    ASSERT_EQ(stamps[0].picture.height, test::bitmapHeight);
    // BGRA, top row first: the last pixel of the top row.
    const std::uint32_t rgb = test::bitmapPixel(test::bitmapWidth - 1, 0);
    // The end of the top row tells a picture flipped either way from the right one, as long as the
    // bitmap's corners differ in colour.
    const auto* pixel = &stamps[0].picture.bgra[(test::bitmapWidth - 1) * 4];
    // bitmapPixel gives 0xRRGGBB, so blue is the low byte and comes first in BGRA.
    EXPECT_EQ(pixel[0], rgb & 0xff);
    EXPECT_EQ(pixel[1], (rgb >> 8) & 0xff);
    EXPECT_EQ(pixel[2], rgb >> 16);
}

TEST_F(StretchRect, BitmapsNamedTheWindowsWayAreFound) {
    // "C:\\...\\STAMP.BMP" for the bitmap stamp.bmp: a drive letter, backslashes, another case.
    std::string windowsPath = "C:" + folder.path("STAMP.BMP");
    std::replace(windowsPath.begin(), windowsPath.end(), '/', '\\');
    std::string escaped;
    for (char c : windowsPath) {
        // A backslash starts an escape in a Lua string, so each one is doubled to reach the
        // command as a single one.
        escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
    }
    ASSERT_EQ(lua.run(call(quoted(escaped), "0, 0, 4, 2")), "");
    EXPECT_EQ(queuedStampCount(), 1u) << windowsPath;
}

TEST_F(StretchRect, NothingIsQueuedWithoutWindowFileOrArea) {
    struct Case {
        const char* name;
        bool window;
        std::string file;
        const char* numbers;
    };
    // The height 0.5 is truncated to 0 and so counts as no area.
    const Case cases[] = {
        {"no window", false, bitmap, "0, 0, 4, 2"},
        {"missing file", true, folder.path("missing.bmp"), "0, 0, 4, 2"},
        {"not a picture", true, notAPicture, "0, 0, 4, 2"},
        {"zero width", true, bitmap, "0, 0, 0, 2"},
        {"zero height", true, bitmap, "0, 0, 4, 0.5"},
    };
    for (const Case& c : cases) {
        setStampWindowAvailable(c.window);
        EXPECT_EQ(lua.run(call(quoted(c.file), c.numbers)), "") << c.name;
        EXPECT_EQ(queuedStampCount(), 0u) << c.name;
    }
}

TEST(StampQueue, AStampDropsTheQueuedOnesItCoversCompletely) {
    discardQueuedStamps();
    DecodedImage picture;
    picture.width = 1;
    picture.height = 1;
    picture.bgra = {1, 2, 3, 255};
    // The last rectangle spans x 50 to 100 and y 0 to 50, so it misses the one at 90, 90. Only the
    // first of the five is dropped, and the rest keep their order.
    const StampRect rects[] = {
        {10, 10, 5, 5},    // covered by the full-window stamp below
        {-10, 0, 20, 20},  // sticks out of it on the left: kept
        {0, 0, 100, 100},  // the full window
        {90, 90, 10, 10},  // inside the full window, but queued after it: kept
        {100, 0, -50, 50}, // mirrored, covers nothing queued after the full window
    };
    for (const StampRect& rect : rects) {
        queueStamp({picture, rect});
    }
    const auto stamps = takeQueuedStamps();
    ASSERT_EQ(stamps.size(), 4u);
    EXPECT_EQ(stamps[0].rect.x, -10);
    EXPECT_EQ(stamps[1].rect.width, 100);
    EXPECT_EQ(stamps[2].rect.x, 90);
    EXPECT_EQ(stamps[3].rect.width, -50);
    EXPECT_EQ(queuedStampCount(), 0u);
}

TEST(StampQueue, CoverTestUndoesMirroring) {
    struct Case {
        StampRect outer, inner;
        bool covers;
    };
    // {10, 10, -10, -10} spans 0 to 10 both ways. {5, 5, 6, 1} ends at x 11 and sticks out by one,
    // and a rectangle without area does not even cover itself. The last case has a right edge of
    // 2147483647 + 2147483647, which overflows 32 bits, so edges need wider arithmetic.
    const Case cases[] = {
        {{0, 0, 10, 10}, {0, 0, 10, 10}, true},
        {{10, 10, -10, -10}, {2, 2, 3, 3}, true},
        {{0, 0, 10, 10}, {9, 9, -9, -9}, true},
        {{0, 0, 10, 10}, {5, 5, 6, 1}, false},
        {{0, 0, 0, 10}, {0, 0, 0, 10}, false},
        {{-2147483647 - 1, 0, 2147483647, 10}, {-5, 0, 4, 10}, true},
        {{2147483647, 0, 2147483647, 10}, {2147483647, 0, 1, 10}, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(stampRectCovers(c.outer, c.inner), c.covers)
            << c.outer.x << "," << c.outer.y << " " << c.outer.width << "x" << c.outer.height;
    }
}

} // namespace
} // namespace tessivo

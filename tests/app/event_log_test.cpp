#include "platform/event_log/event_log.h"
#include "platform/message_box/message_box.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace tessivo {
namespace {

// Runs body with the process's current directory set to a fresh folder.
template <typename Body> void inTempDirectory(const test::TempDir& dir, Body body) {
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    body();
    ASSERT_EQ(chdir(previous), 0);
}

TEST(EventLog, WriteAfterClosingWriteStartsTheFileAgain) {
    test::TempDir dir;
    inTempDirectory(dir, [] {
        EXPECT_EQ(writeLog("first\n", true), 0);
        EXPECT_EQ(writeLog("second\n", false), 0);
        EXPECT_EQ(writeLog("third\n", false), 0);
    });
    EXPECT_EQ(test::readTextFile(dir.file("ar.log")), "third\n");
}

TEST(EventLog, UnopenableLogReturnsMinusOneAndTriesAgain) {
    test::TempDir dir;
    ASSERT_EQ(mkdir(dir.file("ar.log").c_str(), 0755), 0); // a folder cannot be opened as the log
    setMessageBoxesSuppressed(true);
    std::string err;
    inTempDirectory(dir, [&] {
        testing::internal::CaptureStderr();
        EXPECT_EQ(writeLog("lost one\n", true), -1);
        EXPECT_EQ(writeLog("lost two\n", true), -1);
        EXPECT_EQ(writeLog("lost three\n", true), -1);
        err = testing::internal::GetCapturedStderr();
        ASSERT_EQ(rmdir("ar.log"), 0);
        EXPECT_EQ(writeLog("kept\n", false), 0);
    });
    EXPECT_EQ(test::readTextFile(dir.file("ar.log")), "kept\n");
    // The warning comes once a run (at most: an earlier failure of this run may have shown it),
    // and the lines that could not be written go to standard error instead of being lost.
    EXPECT_LE(test::countOf(err, "ログファイルの作成に失敗しました"), 1u) << err;
    EXPECT_TRUE(test::contains(err, "lost one\nlost two\nlost three\n")) << err;
}

TEST(EventLog, EveryLineIsOnTheDiskAsSoonAsItIsWritten) {
    test::TempDir dir;
    inTempDirectory(dir, [&] {
        writeLog("", false);
        EXPECT_EQ(writeLog("INFO: initialization start\n"), 0);
        // Read while the log is still open: a run that hangs or is killed leaves this behind.
        EXPECT_EQ(test::readTextFile(dir.file("ar.log")), "INFO: initialization start\n");
        EXPECT_EQ(writeLogText(std::string_view("WARNING: Failed to load a\0b\n", 28)), 0);
        EXPECT_EQ(test::readTextFile(dir.file("ar.log")),
                  "INFO: initialization start\nWARNING: Failed to load a\\0b\n");
        writeLog("", false);
    });
}

} // namespace
} // namespace tessivo

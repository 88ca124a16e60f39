#include "platform/event_log/event_log.h"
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
    inTempDirectory(dir, [&] {
        EXPECT_EQ(writeLog("lost\n", true), -1);
        ASSERT_EQ(rmdir("ar.log"), 0);
        EXPECT_EQ(writeLog("kept\n", false), 0);
    });
    EXPECT_EQ(test::readTextFile(dir.file("ar.log")), "kept\n");
}

} // namespace
} // namespace tessivo

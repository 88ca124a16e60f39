// The demo runs to its last frame and reports a clean exit.
#include "tests/acceptance/demo_run.h"

#include <gtest/gtest.h>

namespace tessivo::test {
namespace {

TEST(DemoLog, RunEndsGracefullyWithoutWarnings) {
    TESSIVO_REQUIRE_DISPLAY();
    const DemoRun& run = demoRun();
    ASSERT_TRUE(run.result.exited) << run.result.err;
    EXPECT_EQ(run.result.exitCode, 0) << run.result.err;
    ASSERT_FALSE(run.log.empty());
    for (const std::string& line : run.log) {
        EXPECT_FALSE(contains(line, "WARNING")) << line;
    }
    EXPECT_EQ(run.log.back(), "Application exit gracefully");
}

} // namespace
} // namespace tessivo::test

/*
 * Checks the interval timer that scripts set with AR.setInterval and that runIntervalTimer
 * advances by the frame time. The Lua function tick notes the current frame number at each call,
 * so a test can compare the exact frames in which calls fell due. The timer is the global
 * intervalTimer, not part of the Lua state, so the fixture resets it before and after each test.
 */
#include "script/timer_commands.h"

#include "platform/message_box/message_box.h"
#include "tests/script/script_test_support.h"

#include <gtest/gtest.h>

#include <vector>

namespace tessivo {
namespace {

class TimerCommands : public ::testing::Test {
protected:
    void SetUp() override {
        resetIntervalTimer();
        setMessageBoxesSuppressed(true);
        // tick records the frame number of every call.
        ASSERT_EQ(state.run("frame = 0; calls = {}; function tick() calls[#calls + 1] = frame end"), "");
    }
    void TearDown() override { resetIntervalTimer(); }

    // Runs frames of constant frame time and returns the frames in which tick ran.
    std::vector<int> runFrames(int count, float frameSeconds) {
        for (int i = 0; i < count; ++i) {
            // The frame number is set before the timer runs, so tick records the frame that made
            // it due, counted from 0.
            lua_pushnumber(state.get(), i);
            lua_setglobal(state.get(), "frame");
            EXPECT_EQ(runIntervalTimer(state.get(), frameSeconds), 0);
        }
        std::vector<int> frames;
        // The table calls is not emptied between runs: a second runFrames in the same test also
        // returns the frames recorded by the first.
        lua_getglobal(state.get(), "calls");
        for (int i = 1; i <= static_cast<int>(lua_objlen(state.get(), -1)); ++i) {
            lua_rawgeti(state.get(), -1, i);
            frames.push_back(static_cast<int>(lua_tonumber(state.get(), -1)));
            lua_pop(state.get(), 1);
        }
        lua_pop(state.get(), 1);
        return frames;
    }

    test::CommandState state;
};

TEST_F(TimerCommands, SetIntervalRecordsNameAndTruncatedInterval) {
    struct Case {
        const char* call;
        const char* name;
        int interval;
    };
    // Both arguments are converted as Lua does, so the name 7 becomes "7" and '250' becomes 250.
    // The interval is then cut to a whole number, and a negative one is stored as 0.
    const Case cases[] = {
        {"AR.setInterval('tick', 100)", "tick", 100}, {"AR.setInterval('tick', 99.9)", "tick", 99},
        {"AR.setInterval('tick', -5)", "tick", 0},    {"AR.setInterval(7, '250')", "7", 250},
        {"AR.setInterval('tick', 1e12)", "tick", 0}, // out of the 32-bit range: the indefinite value
    };
    for (const Case& c : cases) {
        ASSERT_EQ(state.run(c.call), "") << c.call;
        EXPECT_EQ(intervalTimer.functionName, c.name) << c.call;
        EXPECT_EQ(intervalTimer.intervalMs, c.interval) << c.call;
    }
}

TEST_F(TimerCommands, TypeErrorsLeaveTheTimerAsItWas) {
    ASSERT_EQ(state.run("AR.setInterval('tick', 100)"), "");
    // Some calls pair a good name with a bad interval: both arguments have to be checked before
    // either is stored, or the name "other" would remain.
    const char* calls[] = {"AR.setInterval(nil, 100)", "AR.setInterval('other', 'soon')",
                           "AR.setInterval('other')", "AR.setInterval({}, 5)"};
    for (const char* call : calls) {
        EXPECT_EQ(state.run(call), "bad arguments(type error)") << call;
        EXPECT_EQ(intervalTimer.functionName, "tick") << call;
        EXPECT_EQ(intervalTimer.intervalMs, 100) << call;
    }
    // A name holding a zero byte could only ever fail, shown cut at the zero: it is refused.
    EXPECT_EQ(state.run("AR.setInterval('tick\\0x', 50)"), "bad argument(function name holds a zero byte)");
    EXPECT_EQ(intervalTimer.functionName, "tick");
    EXPECT_EQ(intervalTimer.intervalMs, 100);
}

TEST_F(TimerCommands, CalledEveryHundredMillisecondsOfFrameTimeUntilCleared) {
    ASSERT_EQ(state.run("AR.setInterval('tick', 100)"), "");
    // 31.25 ms frames (exact in binary): 100, 200, 300, 400 and 500 ms are passed at frames 3 (125 ms),
    // 6 (218.75), 9 (312.5), 12 (406.25) and 15 (500): the time beyond each call counts towards the next.
    EXPECT_EQ(runFrames(16, 0.03125f), (std::vector<int>{3, 6, 9, 12, 15}));
    ASSERT_EQ(state.run("AR.clearInterval(1, 'ignored', {})"), "");
    EXPECT_EQ(intervalTimer.intervalMs, 0);
    // The count is still the five calls of the first run, since the list is kept.
    EXPECT_EQ(runFrames(20, 0.03125f).size(), 5u); // no call after clearInterval
}

TEST_F(TimerCommands, SixtyHertzFramesGiveTenCallsASecond) {
    ASSERT_EQ(state.run("AR.setInterval('tick', 100)"), "");
    // 600 frames make ten seconds, or 100 intervals. Rounding of the added frame times may leave
    // the last one just short, hence 99 or 100.
    std::vector<int> frames = runFrames(600, 1.0f / 60.0f);
    ASSERT_GE(frames.size(), 99u);
    ASSERT_LE(frames.size(), 100u);
    for (std::size_t i = 1; i < frames.size(); ++i) {
        const int gap = frames[i] - frames[i - 1];
        // Six frames of 16.67 ms come to almost exactly 100 ms, so rounding decides whether the
        // sixth or the seventh frame reaches the interval.
        EXPECT_TRUE(gap == 6 || gap == 7) << "gap " << gap << " at call " << i;
    }
}

TEST_F(TimerCommands, ErrorsAreShownAsMainErrorsAndTheStackStaysBalanced) {
    ASSERT_EQ(state.run("function tick() error('tick failed') end; AR.setInterval('tick', 10)"), "");
    const int top = lua_gettop(state.get());
    ::testing::internal::CaptureStderr();
    // One frame of 20 ms passes the 10 ms interval, so the failing function is called at once.
    const int status = runIntervalTimer(state.get(), 0.02f);
    const std::string shown = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, LUA_ERRRUN);
    EXPECT_EQ(lua_gettop(state.get()), top);
    EXPECT_NE(shown.find("lua error:\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find("tick failed"), std::string::npos) << shown;
    EXPECT_NE(shown.find("stack traceback:"), std::string::npos) << shown;
}

TEST_F(TimerCommands, ANameThatIsNoFunctionFailsEveryDueCall) {
    // The name is not looked up when the interval is set, so this succeeds and the error appears
    // when a call is due.
    ASSERT_EQ(state.run("AR.setInterval('nothingHere', 50)"), "");
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(runIntervalTimer(state.get(), 0.0625f), LUA_ERRRUN);  // 62.5 ms: due, 12.5 carried
    EXPECT_EQ(runIntervalTimer(state.get(), 0.03125f), 0);          // 43.75 ms: not due yet
    // A failed call uses up its interval like a good one: 12.5 ms were carried from the first, and
    // two frames of 31.25 ms bring that to 75 ms, past the 50 ms needed.
    EXPECT_EQ(runIntervalTimer(state.get(), 0.03125f), LUA_ERRRUN); // 75 ms
    ::testing::internal::GetCapturedStderr();
}

} // namespace
} // namespace tessivo

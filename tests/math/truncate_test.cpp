#include "common/math/truncate.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>

namespace tessivo {
namespace {

struct TruncationCase {
    double value;
    std::int32_t expected;
};

// The AR commands' rule: anything no int32 holds becomes the x86 conversion's indefinite value.
TEST(TruncateTowardZero, CommandsMapOutOfRangeToTheIndefiniteValue) {
    const std::int32_t indefinite = std::numeric_limits<std::int32_t>::min();
    const TruncationCase cases[] = {
        {0.9, 0},
        {-0.5, 0},
        {1.9, 1},
        {-1.9, -1},
        {2147483647.9, 2147483647},
        {-2147483648.9, -2147483647 - 1},
        {2147483648.0, indefinite},
        {-2147483649.0, indefinite},
        {1e300, indefinite},
        {std::nan(""), indefinite},
        {-std::numeric_limits<double>::infinity(), indefinite},
    };
    for (const TruncationCase& c : cases) {
        EXPECT_EQ(truncateTowardZero(c.value, BeyondInt32::intMin), c.expected) << c.value;
    }
}

// config.lua's rule: sizes saturate at the ends of the range and NaN gives 0.
TEST(TruncateTowardZero, SettingsSaturateAndNanGivesZero) {
    const TruncationCase cases[] = {
        {1.9, 1},
        {-0.5, 0},
        {-1.9, -1},
        {2147483647.9, INT_MAX},
        {-2147483648.0, INT_MIN},
        {1e300, INT_MAX},
        {-1e300, INT_MIN},
        {std::numeric_limits<double>::infinity(), INT_MAX},
        {std::numeric_limits<double>::quiet_NaN(), 0},
    };
    for (const TruncationCase& c : cases) {
        EXPECT_EQ(truncateTowardZero(c.value, BeyondInt32::saturate), c.expected) << c.value;
    }
}

} // namespace
} // namespace tessivo

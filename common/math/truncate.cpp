/*
 * Checks the range before casting, because casting a double that does not fit is undefined in C++.
 */
#include "common/math/truncate.h"

#include <cmath>
#include <limits>

namespace tessivo {

std::int32_t truncateTowardZero(double value, BeyondInt32 rule) {
    // The bounds are exclusive: -2147483648.9 still truncates to INT32_MIN. NaN fails both
    // comparisons and falls through to rule.
    constexpr double below = static_cast<double>(std::numeric_limits<std::int32_t>::min()) - 1.0;
    constexpr double above = static_cast<double>(std::numeric_limits<std::int32_t>::max()) + 1.0;
    if (value > below && value < above) {
        return static_cast<std::int32_t>(value);
    }
    if (rule == BeyondInt32::intMin) {
        return std::numeric_limits<std::int32_t>::min();
    }
    if (std::isnan(value)) {
        return 0;
    }
    return value > 0 ? std::numeric_limits<std::int32_t>::max() : std::numeric_limits<std::int32_t>::min();
}

} // namespace tessivo

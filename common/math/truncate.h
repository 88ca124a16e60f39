#pragma once
// The one conversion of a script or settings number to a 32-bit integer: truncation toward zero,
// with the caller choosing what happens to values no int32 holds.
#include <cstdint>

namespace tessivo {

// What a value beyond the int32 range (or NaN) becomes.
enum class BeyondInt32 {
    // The nearest end of the range; NaN gives 0. config.lua's sizes: a huge width stays huge.
    saturate,
    // INT32_MIN, the value the x86 conversion instruction yields (its "integer indefinite"). The
    // AR commands: a slot, index or count out of range becomes a number every range test refuses.
    intMin,
};

// value truncated toward zero when it lies in the open interval (INT32_MIN - 1, INT32_MAX + 1);
// otherwise what rule says.
std::int32_t truncateTowardZero(double value, BeyondInt32 rule);

} // namespace tessivo

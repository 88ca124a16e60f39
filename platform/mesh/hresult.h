#pragma once
// Result codes of the platform operations: 0 is success, negative values are failures, and loaders
// pass a consumer's code through unchanged.
#include <cstdint>

namespace tessivo {

// A platform result code (negative = failure).
using HRESULT = std::int32_t;

// Success.
inline constexpr HRESULT S_OK = 0;
// Unspecified failure (malformed input, missing frame, refused operation).
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
// An allocation was refused.
inline constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
// An argument was out of range or missing.
inline constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);

// True for a failure code.
constexpr bool failed(HRESULT result) {
    return result < 0;
}

} // namespace tessivo

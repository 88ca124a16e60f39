#pragma once
// The result codes every layer returns, in the HRESULT style: 0 is success, negative is failure
// (the classic values, so a code reads the same in a log as it did where the system began).
#include <cstdint>

namespace tessivo {

// A result code; negative means failure.
using HRESULT = std::int32_t;

// Success.
inline constexpr HRESULT S_OK = 0;
// Unspecified failure.
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
// An argument was invalid.
inline constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
// Out of memory.
inline constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);

// True when the code reports a failure.
constexpr bool failed(HRESULT hr) {
    return hr < 0;
}

} // namespace tessivo

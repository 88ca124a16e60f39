#pragma once
// Result codes of the platform layer in the HRESULT style: negative values are failures.
#include <cstdint>

using HRESULT = int32_t;
constexpr HRESULT S_OK = 0, E_FAIL = (HRESULT)0x80004005, E_INVALIDARG = (HRESULT)0x80070057,
                  E_OUTOFMEMORY = (HRESULT)0x8007000E;

// True when the code reports a failure.
constexpr bool failed(HRESULT hr) {
    return hr < 0;
}

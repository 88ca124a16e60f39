#pragma once
// Result codes of the graphics layer: 0 is success, negative is failure (the classic HRESULT values).
#include <cstdint>

namespace tessivo {

// A result code; negative means failure.
using GfxResult = std::int32_t;

// Success.
inline constexpr GfxResult kGfxOk = 0;
// Unspecified failure (E_FAIL).
inline constexpr GfxResult kGfxFail = static_cast<GfxResult>(0x80004005u);
// Out of memory (E_OUTOFMEMORY).
inline constexpr GfxResult kGfxOutOfMemory = static_cast<GfxResult>(0x8007000Eu);
// An argument was invalid (E_INVALIDARG).
inline constexpr GfxResult kGfxInvalidArg = static_cast<GfxResult>(0x80070057u);

// True when a result code reports failure.
constexpr bool gfxFailed(GfxResult r) {
    return r < 0;
}

} // namespace tessivo

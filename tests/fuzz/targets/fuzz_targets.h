#pragma once
// The fuzz targets: one function per input boundary, taking arbitrary bytes. The libFuzzer entry
// points call them, and the regression tests run them over the inputs that once failed. Each
// returns 0; a fault shows as a sanitizer report or a failed check (abort).
#include <cstddef>
#include <cstdint>

namespace tessivo {
struct SoundManager;
}

namespace tessivo::fuzz {

// The asset reader and loadScriptAsset on a file whose deciphered content is the input.
int fuzzAsset(const std::uint8_t* data, std::size_t size);

// decodeImage on the input as an encoded picture.
int fuzzImage(const std::uint8_t* data, std::size_t size);

// The marker pattern path: an asset picture decoded and scaled to a 64 x 64 pattern, then registered.
int fuzzMarkerPattern(const std::uint8_t* data, std::size_t size);

// The sound kit decoding the input as a sound file (SDL's dummy audio driver).
int fuzzWav(const std::uint8_t* data, std::size_t size);

// The .X reader, then the hierarchy loader, mesh and skin conversion and animation over its records.
int fuzzXFile(const std::uint8_t* data, std::size_t size);

// readConfig on the input as config.lua (only chunks that run without error and in bounded time).
int fuzzConfig(const std::uint8_t* data, std::size_t size);

// Square detection and identification on a frame drawn from the input.
int fuzzSquares(const std::uint8_t* data, std::size_t size);

// estimatePose and projectPoints on points taken from the input.
int fuzzPose(const std::uint8_t* data, std::size_t size);

// The sound manager of the wav target: made and opened on SDL's dummy driver at first use, kept
// for the process.
SoundManager* fuzzSoundManager();

// Stops the process with a message when a property of a result does not hold.
void fuzzCheck(bool condition, const char* what);

} // namespace tessivo::fuzz

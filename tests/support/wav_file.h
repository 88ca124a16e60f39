#pragma once
// The tests' one WAV writer: RIFF WAVE files of 16-bit PCM made in memory.
#include <cstdint>
#include <string>
#include <vector>

namespace tessivo::test {

// A RIFF WAVE file of 16-bit PCM samples, interleaved when channels is 2 or more.
std::string makeWav(const std::vector<std::int16_t>& samples, int rate, int channels);

} // namespace tessivo::test

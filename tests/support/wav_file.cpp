/*
 * Builds a WAV file in a string, front to back: a 44-byte header whose sizes follow from the
 * sample count, then the samples, each number written low byte first.
 */
#include "tests/support/wav_file.h"

namespace tessivo::test {
namespace {

// Appends the lowest bytes of value, least significant first: 0x1234 with bytes 2 gives 34 12.
// More than 4 bytes would shift past the 32-bit value.
void putLittleEndian(std::string& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out += static_cast<char>((value >> (8 * i)) & 0xff);
    }
}

} // namespace

std::string makeWav(const std::vector<std::int16_t>& samples, int rate, int channels) {
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    std::string wav = "RIFF";
    // The RIFF size leaves out its own 8-byte head: 4 for WAVE, 24 for the format chunk and 8 for
    // the data head make 36.
    putLittleEndian(wav, 36 + dataBytes, 4);
    wav += "WAVEfmt ";
    putLittleEndian(wav, 16, 4);
    putLittleEndian(wav, 1, 2); // PCM
    putLittleEndian(wav, static_cast<std::uint32_t>(channels), 2);
    putLittleEndian(wav, static_cast<std::uint32_t>(rate), 4);
    // Bytes per second: 48000 Hz in 2 channels gives 192000.
    putLittleEndian(wav, static_cast<std::uint32_t>(rate * channels * 2), 4);
    putLittleEndian(wav, static_cast<std::uint32_t>(channels * 2), 2);
    putLittleEndian(wav, 16, 2);
    wav += "data";
    putLittleEndian(wav, dataBytes, 4);
    for (std::int16_t s : samples) {
        putLittleEndian(wav, static_cast<std::uint16_t>(s), 2);
    }
    return wav;
}

} // namespace tessivo::test

// The demo's sounds are PCM WAVE files at 22050 Hz, 16-bit, of the intended lengths, and audible.
#include "demo_test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace tessivo {
namespace {

// The loop runs from the highest byte down, so each shift makes room for the next lower one: bytes
// 22 56 00 00 (hex) grow through 0, 0, 0x56 to 0x5622, which is 22050. A count above 4 would push
// high bytes out of the result, and at() throws if the range leaves the buffer.
std::uint32_t readLittleEndian(const std::vector<std::uint8_t>& bytes, std::size_t at, int count) {
    std::uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i) {
        value = (value << 8) | bytes.at(at + static_cast<std::size_t>(i));
    }
    return value;
}

struct Expected {
    const char* name;
    double shortestSeconds;
    double longestSeconds;
};

TEST(DemoSounds, AreAudiblePcmWavesOfTheirLengths) {
    const Expected sounds[] = {{"boing.wav", 0.25, 0.35}, {"tick.wav", 0.02, 0.1}, {"music.wav", 3.9, 4.1}};
    for (const Expected& sound : sounds) {
        SCOPED_TRACE(sound.name);
        const std::vector<std::uint8_t> bytes = demo_testing::readSceneAsset(sound.name);
        // The fixed offsets below all lie within these 44 bytes, and memcmp has no bounds check of
        // its own. An asset that could not be read arrives empty and stops here.
        ASSERT_GE(bytes.size(), 44u);
        EXPECT_EQ(std::memcmp(bytes.data(), "RIFF", 4), 0);
        // The RIFF size leaves out its own four bytes and the four of the tag before it.
        EXPECT_EQ(readLittleEndian(bytes, 4, 4), bytes.size() - 8);
        EXPECT_EQ(std::memcmp(bytes.data() + 8, "WAVEfmt ", 8), 0);
        EXPECT_EQ(readLittleEndian(bytes, 20, 2), 1u);     // PCM
        EXPECT_EQ(readLittleEndian(bytes, 22, 2), 1u);     // mono
        EXPECT_EQ(readLittleEndian(bytes, 24, 4), 22050u); // frames a second
        EXPECT_EQ(readLittleEndian(bytes, 34, 2), 16u);    // bits a sample
        ASSERT_EQ(std::memcmp(bytes.data() + 36, "data", 4), 0);
        const std::uint32_t dataBytes = readLittleEndian(bytes, 40, 4);
        // Equality also rules out any chunk after the samples, so the loop below reads nothing but
        // sound.
        ASSERT_EQ(dataBytes, bytes.size() - 44);
        // Two bytes make one mono frame: 13230 bytes are 6615 frames, or 0.3 seconds.
        const double seconds = dataBytes / 2 / 22050.0;
        EXPECT_GE(seconds, sound.shortestSeconds);
        EXPECT_LE(seconds, sound.longestSeconds);
        int peak = 0;
        for (std::size_t i = 44; i + 1 < bytes.size(); i += 2) {
            // The cast brings the sign back: 0xFFFF becomes -1 instead of 65535.
            const auto sample = static_cast<std::int16_t>(readLittleEndian(bytes, i, 2));
            peak = std::max(peak, std::abs(static_cast<int>(sample)));
        }
        EXPECT_GT(peak, 32767 / 8) << "audible";
        // Starts from silence, so starting (or looping) it makes no click.
        EXPECT_LT(std::abs(static_cast<std::int16_t>(readLittleEndian(bytes, 44, 2))), 200);
    }
}

} // namespace
} // namespace tessivo

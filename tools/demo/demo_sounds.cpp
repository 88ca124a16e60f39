/*
 * Builds each sound as a vector of 16-bit samples: the index gives a time, sines at that time are
 * shaped by an envelope, and toSample turns the result into an integer. makeWaveFile puts a
 * 44-byte header before whatever samples it is given. The functions share no state and use nothing
 * random, so a sound comes out the same on every call.
 */
#include "tools/demo/demo_sounds.h"

#include <algorithm>
#include <cmath>

namespace tessivo::demo {
namespace {

constexpr double pi = 3.14159265358979323846;

// Clamping comes before scaling, so a mix beyond full scale flattens at the limit and the cast
// stays in range: 1.2 gives 32767, -1.2 gives -32767.
std::int16_t toSample(double value) {
    return static_cast<std::int16_t>(std::lround(std::clamp(value, -1.0, 1.0) * 32767.0));
}

// Shifts out the lowest byte first, whatever the host's byte order: 22050 (0x5622) in 4 bytes
// becomes 22 56 00 00. bytes must not exceed 4, the width of value.
void appendLittleEndian(std::string& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFFu));
    }
}

} // namespace

std::vector<std::int16_t> makeBoingSound() {
    const int count = demoSampleRate * 3 / 10;
    std::vector<std::int16_t> samples(static_cast<std::size_t>(count));
    double phase = 0.0;
    for (int i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / demoSampleRate;
        // The pitch falls from 520 Hz towards 180 Hz with a spring-like wobble.
        const double frequency = 180.0 + 340.0 * std::exp(-t * 9.0) + 25.0 * std::sin(2 * pi * 18.0 * t);
        // The phase is summed step by step because the frequency changes with every sample; sin(2
        // * pi * frequency * t) would apply the new frequency to the time already passed and bend
        // the pitch.
        phase += 2 * pi * frequency / demoSampleRate;
        const double attack = std::min(1.0, t / 0.004);
        const double envelope = attack * std::exp(-t * 10.0);
        samples[static_cast<std::size_t>(i)] = toSample(0.8 * envelope * std::sin(phase));
    }
    return samples;
}

std::vector<std::int16_t> makeTickSound() {
    const int count = demoSampleRate / 25;
    std::vector<std::int16_t> samples(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / demoSampleRate;
        // Down to about 0.008 after 40 ms. No attack ramp is needed, since both sines start at
        // zero.
        const double envelope = std::exp(-t * 120.0);
        samples[static_cast<std::size_t>(i)] =
            toSample(0.6 * envelope * (std::sin(2 * pi * 2000.0 * t) + 0.5 * std::sin(2 * pi * 3100.0 * t)));
    }
    return samples;
}

std::vector<std::int16_t> makeMusicLoop() {
    // Eight half-second notes (A minor arpeggio) over two bass notes of two seconds each.
    constexpr double melody[8] = {440.00, 523.25, 659.25, 523.25, 392.00, 493.88, 587.33, 493.88};
    constexpr double bass[2] = {110.00, 98.00};
    const int count = demoSampleRate * 4;
    // Eight notes of 11025 samples fill the 88200 exactly, so note ends at 7 and bassNote at 1; a
    // larger count would read past the arrays.
    const int noteLength = demoSampleRate / 2;
    std::vector<std::int16_t> samples(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / demoSampleRate;
        const int note = i / noteLength;
        const double inNote = static_cast<double>(i % noteLength) / demoSampleRate;
        // Each note starts and ends at silence, so the loop joins without a click.
        const double noteEnvelope =
            std::min(1.0, inNote / 0.01) * std::exp(-inNote * 4.0) * std::min(1.0, (0.5 - inNote) / 0.01);
        const double f = melody[note];
        // The sines run on t, so a note may begin in mid-wave; the envelope is zero there and
        // hides the jump.
        const double lead = std::sin(2 * pi * f * t) + 0.3 * std::sin(2 * pi * 2 * f * t);
        const int bassNote = i / (2 * demoSampleRate);
        const double inBass = static_cast<double>(i % (2 * demoSampleRate)) / demoSampleRate;
        const double bassEnvelope = std::min(1.0, inBass / 0.02) * std::min(1.0, (2.0 - inBass) / 0.02);
        const double low = std::sin(2 * pi * bass[bassNote] * t);
        samples[static_cast<std::size_t>(i)] =
            toSample(0.25 * noteEnvelope * lead + 0.2 * bassEnvelope * low);
    }
    return samples;
}

std::string makeWaveFile(const std::vector<std::int16_t>& samples, int sampleRate) {
    const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    std::string out = "RIFF";
    // The RIFF size leaves out the first 8 bytes of the file: 882 samples give 1764 data bytes and
    // a size of 1800.
    appendLittleEndian(out, 36 + dataBytes, 4);
    out += "WAVEfmt ";
    appendLittleEndian(out, 16, 4);                                         // fmt chunk size
    appendLittleEndian(out, 1, 2);                                          // PCM
    appendLittleEndian(out, 1, 2);                                          // mono
    appendLittleEndian(out, static_cast<std::uint32_t>(sampleRate), 4);     // frames a second
    appendLittleEndian(out, static_cast<std::uint32_t>(sampleRate) * 2, 4); // bytes a second
    appendLittleEndian(out, 2, 2);                                          // bytes a frame
    appendLittleEndian(out, 16, 2);                                         // bits a sample
    out += "data";
    appendLittleEndian(out, dataBytes, 4);
    for (std::int16_t sample : samples) {
        appendLittleEndian(out, static_cast<std::uint16_t>(sample), 2);
    }
    return out;
}

} // namespace tessivo::demo

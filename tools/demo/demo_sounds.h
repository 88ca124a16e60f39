#pragma once
// The demo's sounds, synthesised: mono 16-bit samples at 22050 Hz, and their RIFF WAVE form.
#include <cstdint>
#include <string>
#include <vector>

namespace tessivo::demo {

// Sample rate of every demo sound.
inline constexpr int demoSampleRate = 22050;

// A falling, wobbling tone with a quick decay, about 0.3 s: the collision sound.
std::vector<std::int16_t> makeBoingSound();

// A short click, 40 ms: the periodic tick.
std::vector<std::int16_t> makeTickSound();

// Four seconds of a few soft notes over a bass line, whose end joins its start: the music loop.
std::vector<std::int16_t> makeMusicLoop();

// The bytes of a PCM RIFF WAVE file holding the samples (mono, 16-bit, the given rate).
std::string makeWaveFile(const std::vector<std::int16_t>& samples, int sampleRate);

} // namespace tessivo::demo

/*
 * Turns playback into data that tests can count. WAV bytes are built in memory, a bank plays them
 * through SDL's disk driver into a temporary file, and finish reads that file back as stereo
 * frames for countFrames and runsOf. The order is fixed: the environment is set before the bank is
 * created, and the bank is destroyed before the file is read.
 */
#include "tests/sound/sound_test_support.h"

#include "assets/asset_reader.h"

#include <SDL.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace tessivo::test {
std::string constantWav(int milliseconds, std::int16_t value, int silenceMilliseconds) {
    // Two interleaved samples per frame: 150 ms gives 3307 frames, so 6614 samples.
    std::vector<std::int16_t> samples(framesFor(milliseconds) * 2, value);
    samples.resize(samples.size() + framesFor(silenceMilliseconds) * 2, 0);
    return makeWav(samples, deviceRate, 2);
}

std::string sineWav(int milliseconds, std::int16_t amplitude) {
    const int rate = 44100;
    std::vector<std::int16_t> samples(static_cast<std::size_t>(rate * milliseconds / 1000));
    for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] = static_cast<std::int16_t>(amplitude *
                                               std::sin(2.0 * M_PI * 440.0 * static_cast<double>(i) / rate));
    }
    return makeWav(samples, rate, 1);
}

std::vector<Run> runsOf(const std::vector<Frame>& frames, std::int16_t value) {
    std::vector<Run> runs;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        if (frames[i].left != value || frames[i].right != value) {
            continue;
        }
        // A match directly after the last run extends it; otherwise a new run starts. Matches at
        // frames 3, 4 and 7 give {3, 2} and {7, 1}.
        if (!runs.empty() && runs.back().start + runs.back().length == i) {
            ++runs.back().length;
        } else {
            runs.push_back({i, 1});
        }
    }
    return runs;
}

std::size_t countFrames(const std::vector<Frame>& frames, std::int16_t left, std::int16_t right) {
    std::size_t n = 0;
    for (const Frame& f : frames) {
        n += (f.left == left && f.right == right) ? 1 : 0;
    }
    return n;
}

DiskAudioSession::DiskAudioSession() : outputPath_(folder_.file("device-output.raw")) {
    // SDL reads both when the audio subsystem starts, which the bank does.
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", outputPath_.c_str(), 1);
    // The disk driver then writes at the device rate, so waits in the tests are audio time.
    unsetenv("SDL_DISKAUDIODELAY");
    bank_ = createSoundBank();
}

DiskAudioSession::~DiskAudioSession() {
    // After finish this passes null, which destroySoundBank accepts. Otherwise the bank goes here,
    // before the members and with them the temporary folder.
    destroySoundBank(bank_);
}

std::string DiskAudioSession::addAsset(const std::string& name, const std::string& bytes) {
    const std::string path = folder_.file(name);
    writeEncipheredAsset(path, bytes, assetBaseName(path));
    return path;
}

std::vector<Frame> DiskAudioSession::finish() {
    destroySoundBank(bank_);
    bank_ = nullptr;
    std::ifstream in(outputPath_, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Integer division drops an incomplete frame at the end; a file that cannot be opened yields
    // no frames.
    std::vector<Frame> frames(bytes.size() / sizeof(Frame));
    if (!frames.empty()) { // an empty vector's data() may be null, which memcpy must not get
        std::memcpy(frames.data(), bytes.data(), frames.size() * sizeof(Frame));
    }
    return frames;
}

void waitMilliseconds(int milliseconds) {
    SDL_Delay(static_cast<Uint32>(milliseconds));
}

} // namespace tessivo::test

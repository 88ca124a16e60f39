#pragma once
// Support for sound tests: WAV files made in memory, and a sound bank whose device is SDL's disk
// driver, so that what was played can be read back as samples.
#include "assets/sound_bank.h"
#include "tests/assets/asset_test_files.h"
#include "tests/support/wav_file.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tessivo::test {

// Frequency and layout of the bank's device.
inline constexpr int deviceRate = 22050;

// Samples for the given milliseconds at deviceRate, as whole frames.
constexpr std::size_t framesFor(int milliseconds) {
    return static_cast<std::size_t>(deviceRate) * static_cast<std::size_t>(milliseconds) / 1000;
}

// A stereo WAV at the device rate holding value on both channels for milliseconds, followed by
// silenceMilliseconds of zeros. A constant makes overlaps and volumes exact in the output.
std::string constantWav(int milliseconds, std::int16_t value, int silenceMilliseconds = 0);

// A mono 44100 Hz sine of the given amplitude (the mixer converts it to the device format).
std::string sineWav(int milliseconds, std::int16_t amplitude);

// One stereo output frame.
struct Frame {
    std::int16_t left;
    std::int16_t right;
};

// A stretch of consecutive frames that all carry the same value on both channels.
struct Run {
    std::size_t start;
    std::size_t length;
};

// The runs of frames equal to value on both channels.
std::vector<Run> runsOf(const std::vector<Frame>& frames, std::int16_t value);

// Number of frames equal to (left, right).
std::size_t countFrames(const std::vector<Frame>& frames, std::int16_t left, std::int16_t right);

// A bank on SDL's disk audio driver writing into a file of a temporary folder. The folder also
// takes the scene's enciphered sound files.
class DiskAudioSession {
public:
    DiskAudioSession();
    ~DiskAudioSession();
    DiskAudioSession(const DiskAudioSession&) = delete;
    DiskAudioSession& operator=(const DiskAudioSession&) = delete;

    // The bank (null after finish).
    SoundBank* bank() const { return bank_; }

    // Enciphers bytes as the asset name in the scene folder; returns its path.
    std::string addAsset(const std::string& name, const std::string& bytes);

    // Destroys the bank, which closes the device and completes the file, and returns the frames
    // written from the bank's creation on.
    std::vector<Frame> finish();

private:
    TempFolder folder_;
    std::string outputPath_;
    SoundBank* bank_ = nullptr;
};

// Lets the device play for the given time.
void waitMilliseconds(int milliseconds);

} // namespace tessivo::test

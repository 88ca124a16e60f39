/*
 * Exercises single sounds beneath the slot layer: creation from WAV bytes, play, stop, reset,
 * volume, pan, and the limits on arguments and channels. Tests borrow the sound manager of a
 * DiskAudioSession's bank but make sounds that no slot holds, so each test destroys its own. Where
 * output matters, the sound is destroyed first and finish then returns the recorded frames to be
 * counted.
 */
#include "platform/sound_kit/sound_kit.h"
#include "tests/sound/sound_test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace tessivo {
namespace {

using namespace test;

constexpr std::int16_t level = 10000;

// A sound made directly from WAV bytes on the session's manager.
Sound* makeSound(DiskAudioSession& session, const std::string& wav) {
    Sound* sound = nullptr;
    // EXPECT rather than ASSERT, because gtest's fatal assertions work only in functions returning
    // void. Callers therefore check the pointer themselves before using it, and later pass it to
    // destroySound.
    EXPECT_EQ(createSoundFromMemory(session.bank()->soundManager, wav.data(), wav.size(), 0, &sound), S_OK);
    return sound;
}

TEST(SoundKit, StopKeepsThePositionResetRewinds) {
    struct Case {
        bool reset;
        bool restartsFromTheBeginning;
    } cases[] = {{false, false}, {true, true}};
    for (const auto& c : cases) {
        DiskAudioSession session;
        Sound* sound = makeSound(session, constantWav(300, level));
        ASSERT_TRUE(sound);
        ASSERT_EQ(soundPlay(sound, 0, 0, soundVolumeMax, soundFrequencyOriginal, 0), S_OK);
        waitMilliseconds(120);
        ASSERT_EQ(soundStop(sound), S_OK);
        EXPECT_FALSE(soundIsPlaying(sound));
        if (c.reset) {
            ASSERT_EQ(soundReset(sound), S_OK);
        }
        waitMilliseconds(100);
        ASSERT_EQ(soundPlay(sound, 0, 0, soundVolumeMax, soundFrequencyOriginal, 0), S_OK);
        EXPECT_TRUE(soundIsPlaying(sound));
        waitMilliseconds(450);
        // Comes before finish, because finish destroys the bank whose manager this sound was made
        // on.
        destroySound(sound);
        const std::size_t played = countFrames(session.finish(), level, level);
        if (c.restartsFromTheBeginning) {
            EXPECT_GT(played, framesFor(300) + framesFor(40)) << "part, then all of it again";
        } else {
            // Without a reset, roughly 120 ms and the remaining 180 ms add up to exactly 6615
            // frames. With one, about 120 + 300 ms are heard, above the 340 ms bound (7497).
            // countFrames disregards the silence between the parts.
            EXPECT_EQ(played, framesFor(300)) << "the two parts make the whole sound once";
        }
    }
}

TEST(SoundKit, VolumeAndPanShapeTheOutput) {
    struct Case {
        std::int32_t volume;
        std::int32_t pan;
        std::int16_t left;
        std::int16_t right;
    } cases[] = {
        {0, 0, level, level},
        {-602, 0, level / 2, level / 2}, // -6.02 dB halves the amplitude
        {0, soundPanRight, 0, level},
        {0, soundPanLeft, level, 0},
    };
    for (const auto& c : cases) {
        DiskAudioSession session;
        Sound* sound = makeSound(session, constantWav(100, level));
        ASSERT_TRUE(sound);
        ASSERT_EQ(soundPlay(sound, 0, 0, c.volume, soundFrequencyOriginal, c.pan), S_OK);
        waitMilliseconds(250);
        destroySound(sound);
        const auto frames = session.finish();
        std::size_t near = 0;
        for (const Frame& f : frames) {
            // Volume is in hundredths of a decibel, so -602 scales by 10^(-6.02/20), about 0.5.
            // The tolerance of 80 then accepts 4920 to 5080 on each channel.
            near +=
                (std::abs(f.left - c.left) <= 80 && std::abs(f.right - c.right) <= 80 && (f.left || f.right))
                    ? 1
                    : 0;
        }
        EXPECT_EQ(near, framesFor(100)) << "volume " << c.volume << " pan " << c.pan;
    }
}

TEST(SoundKit, RefusesBadArguments) {
    DiskAudioSession session;
    SoundManager* manager = session.bank()->soundManager;
    const std::string wav = constantWav(10, level);
    // Starts non-null so that the first refusal can be seen to set it to null.
    Sound* sound = reinterpret_cast<Sound*>(1);
    EXPECT_EQ(createSoundFromMemory(manager, nullptr, 0, 0, &sound), E_INVALIDARG);
    EXPECT_EQ(sound, nullptr);
    EXPECT_EQ(createSoundFromMemory(manager, wav.data(), 0, 0, &sound), E_INVALIDARG);
    EXPECT_EQ(createSoundFromMemory(nullptr, wav.data(), wav.size(), 0, &sound), E_INVALIDARG);
    EXPECT_EQ(createSoundFromMemory(manager, wav.data(), wav.size(), 0, nullptr), E_INVALIDARG);
    EXPECT_EQ(setSoundPrimaryFormat(manager, 2, 22050, 12), E_INVALIDARG);

    ASSERT_EQ(createSoundFromMemory(manager, wav.data(), wav.size(), 0, &sound), S_OK);
    // Each of these three calls has one bad argument: a volume above 0, a frequency other than the
    // original, then a pan beyond the range.
    EXPECT_EQ(soundPlay(sound, 0, 0, 1, soundFrequencyOriginal, 0), E_INVALIDARG);
    EXPECT_EQ(soundPlay(sound, 0, 0, 0, 44100, 0), E_INVALIDARG);
    EXPECT_EQ(soundPlay(sound, 0, 0, 0, soundFrequencyOriginal, 10001), E_INVALIDARG);
    EXPECT_FALSE(soundIsPlaying(sound));
    EXPECT_EQ(setSoundPrimaryFormat(manager, 1, 44100, 16), E_FAIL) << "not while a sound exists";
    destroySound(sound);
    EXPECT_EQ(setSoundPrimaryFormat(manager, 1, 44100, 16), S_OK);
}

TEST(SoundKit, AllChannelsHeldRefusesAnotherSound) {
    DiskAudioSession session;
    SoundManager* manager = session.bank()->soundManager;
    const std::string wav = constantWav(10, level);
    std::vector<Sound*> sounds;
    // None of these sounds is played: a channel is taken at creation and held until destroySound.
    for (int i = 0; i < soundMixerChannelCount; ++i) {
        Sound* sound = nullptr;
        ASSERT_EQ(createSoundFromMemory(manager, wav.data(), wav.size(), 0, &sound), S_OK) << i;
        sounds.push_back(sound);
    }
    Sound* extra = nullptr;
    EXPECT_EQ(createSoundFromMemory(manager, wav.data(), wav.size(), 0, &extra), E_OUTOFMEMORY);
    destroySound(sounds[17]);
    EXPECT_EQ(createSoundFromMemory(manager, wav.data(), wav.size(), 0, &extra), S_OK)
        << "a freed channel is reused";
    // Relies on channels being handed out in creation order, so that sounds[17] held channel 17.
    EXPECT_EQ(extra->channel, 17);
    // Replaces the pointer destroyed above, so the loop below destroys each sound exactly once.
    sounds[17] = extra;
    for (Sound* s : sounds) {
        destroySound(s);
    }
}

} // namespace
} // namespace tessivo

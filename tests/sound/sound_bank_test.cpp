/*
 * Checks the bank's slot commands by what reaches the output: sounds pass through the mixer to
 * SDL's disk driver, and the recorded samples are examined afterwards. A typical test opens a
 * session, stores a WAV with addAsset, plays, loops or stops a slot, waits in real time, then
 * calls finish for the frames. Slot pointers have to be checked before finish, which destroys the
 * bank. A constant level in the WAV makes mixing, gaps and cut-offs show as exact values or run
 * lengths. The tests without a device check only states and return values.
 */
#include "assets/sound_bank.h"
#include "tests/sound/sound_test_support.h"

#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace tessivo {
namespace {

using namespace test;

// Doubled, this is 20000, which still fits in 16 bits, so two overlapping sounds appear as an
// exact value instead of being clipped.
constexpr std::int16_t level = 10000;

// Frames of silence after the last frame that carries sound.
std::size_t trailingSilence(const std::vector<Frame>& frames) {
    std::size_t n = 0;
    // Walks back from the end while both channels are exactly zero; an all-silent recording gives
    // its full size and an empty one gives 0.
    for (auto it = frames.rbegin(); it != frames.rend() && it->left == 0 && it->right == 0; ++it) {
        ++n;
    }
    return n;
}

TEST(SoundBankDisk, DeviceRunsAtTheBanksFormat) {
    DiskAudioSession session;
    ASSERT_TRUE(session.bank());
    ASSERT_TRUE(session.bank()->soundManager->deviceOpen) << SDL_GetError();
    int rate = 0;
    Uint16 format = 0;
    int channels = 0;
    ASSERT_EQ(Mix_QuerySpec(&rate, &format, &channels), 1);
    EXPECT_EQ(rate, 22050);
    EXPECT_EQ(format, AUDIO_S16SYS);
    EXPECT_EQ(channels, 2);
    EXPECT_EQ(Mix_AllocateChannels(-1), 64);
}

TEST(SoundBankDisk, PlayedFileReachesTheOutputOnce) {
    struct Case {
        const char* name;
        std::string wav;
        std::size_t framesAtLevel; // frames of (level, level) expected in the output
        bool audible;
    } cases[] = {
        {"constant.wav", constantWav(150, level), framesFor(150), true},
        {"silence.wav", constantWav(150, 0), 0, false},
        {"sine.wav", sineWav(150, 12000), 0, true},
    };
    for (const auto& c : cases) {
        DiskAudioSession session;
        const std::string path = session.addAsset(c.name, c.wav);
        playSlot(session.bank(), 0, path.c_str());
        ASSERT_TRUE(session.bank()->slots[0]) << c.name;
        EXPECT_TRUE(soundIsPlaying(session.bank()->slots[0])) << c.name;
        waitMilliseconds(400);
        EXPECT_FALSE(soundIsPlaying(session.bank()->slots[0])) << c.name << " ends by itself";
        EXPECT_TRUE(session.bank()->slots[0]) << c.name << " stays loaded after its end";
        const auto frames = session.finish();
        ASSERT_GT(frames.size(), framesFor(300)) << "the device wrote about 400 ms";
        // At 22050 Hz, 150 ms is 3307 whole frames (3307.5 rounded down). The exact count shows
        // that the constant was neither cut short nor repeated.
        EXPECT_EQ(countFrames(frames, level, level), c.framesAtLevel) << c.name;
        // The sine has no steady level to count, so audibility is judged by amplitude: both the
        // 10000 constant and the sine's 12000 peak exceed 6000. Equal channels show that the mono
        // file reached both sides.
        const auto loud = std::count_if(frames.begin(), frames.end(), [](const Frame& f) {
            return std::abs(f.left) > 6000 && f.left == f.right;
        });
        EXPECT_EQ(loud > 0, c.audible) << c.name;
    }
}

TEST(SoundBankDisk, RepeatedPlayCutsOffAndRestartsFromTheBeginning) {
    DiskAudioSession session;
    const std::string path = session.addAsset("burst.wav", constantWav(300, level));
    playSlot(session.bank(), 5, path.c_str());
    waitMilliseconds(120);
    playSlot(session.bank(), 5, path.c_str());
    waitMilliseconds(500);
    const auto frames = session.finish();
    EXPECT_EQ(countFrames(frames, 2 * level, 2 * level), 0u) << "the first sound no longer plays";
    const auto runs = runsOf(frames, level);
    ASSERT_EQ(runs.size(), 1u) << "the restart follows on without a gap";
    // Part of the first play, then all of the second.
    EXPECT_GT(runs[0].length, framesFor(300) + framesFor(40));
    // About 120 ms of the first play and 300 ms of the second make 420 ms, or 9261 frames. The
    // bounds of 340 ms (7497) and 560 ms (12348) leave room for inexact waits, yet exclude one
    // play alone (300 ms) and two full ones (600 ms).
    EXPECT_LT(runs[0].length, framesFor(600) - framesFor(40));
}

TEST(SoundBankDisk, LoopThenStopSilencesAndALaterPlayReloadsOnce) {
    DiskAudioSession session;
    const std::string path = session.addAsset("loop.wav", constantWav(100, level));
    loopSlot(session.bank(), 9, path.c_str());
    waitMilliseconds(350);
    EXPECT_TRUE(soundIsPlaying(session.bank()->slots[9])) << "a loop goes on past its file's end";
    stopSlot(session.bank(), 9);
    EXPECT_TRUE(session.bank()->slots[9]) << "stopping keeps the sound loaded";
    EXPECT_FALSE(soundIsPlaying(session.bank()->slots[9]));
    waitMilliseconds(300);
    playSlot(session.bank(), 9, path.c_str());
    waitMilliseconds(300);
    const auto frames = session.finish();
    const auto runs = runsOf(frames, level);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_GT(runs[0].length, framesFor(250)) << "the loop repeated its 100 ms without gaps";
    // Frames from the end of the loop to the start of the later play. The test waited 300 ms
    // there, so the 200 ms bound (4410 frames) allows for timing slack.
    const std::size_t gap = runs[1].start - (runs[0].start + runs[0].length);
    EXPECT_GT(gap, framesFor(200)) << "silence while stopped";
    EXPECT_EQ(runs[1].length, framesFor(100)) << "the later play ran once, from the start";
}

TEST(SoundBankDisk, StopOnEmptyOrEndedSlotChangesNothing) {
    DiskAudioSession session;
    const std::string path = session.addAsset("short.wav", constantWav(50, level));
    stopSlot(session.bank(), 7);
    EXPECT_FALSE(session.bank()->slots[7]);
    playSlot(session.bank(), 3, path.c_str());
    waitMilliseconds(250);
    // Kept to compare identity: the stop below must leave this same object in the slot. The
    // pointer is valid only until finish destroys the bank.
    Sound* ended = session.bank()->slots[3];
    ASSERT_TRUE(ended);
    EXPECT_FALSE(soundIsPlaying(ended));
    stopSlot(session.bank(), 3);
    EXPECT_EQ(session.bank()->slots[3], ended);
    EXPECT_EQ(countFrames(session.finish(), level, level), framesFor(50));
}

TEST(SoundBankDisk, SlotsZeroAndSixtyThreeWorkOthersAreIgnored) {
    struct Case {
        std::uint32_t slot;
        bool used;
    } cases[] = {{0, true}, {63, true}, {64, false}, {static_cast<std::uint32_t>(-1), false}, {1000, false}};
    DiskAudioSession session;
    const std::string path = session.addAsset("tick.wav", constantWav(200, level));
    for (const auto& c : cases) {
        loopSlot(session.bank(), c.slot, path.c_str());
        const auto held = std::count_if(session.bank()->slots.begin(), session.bank()->slots.end(),
                                        [](const Sound* s) { return s != nullptr; });
        if (c.used) {
            ASSERT_TRUE(session.bank()->slots[c.slot]) << c.slot;
            EXPECT_TRUE(soundIsPlaying(session.bank()->slots[c.slot])) << c.slot;
            stopSlot(session.bank(), c.slot);
            EXPECT_FALSE(soundIsPlaying(session.bank()->slots[c.slot])) << c.slot;
        }
        // The cases depend on their order on one shared bank: slot 0 leaves one sound held, slot
        // 63 adds a second, and the three numbers past 63 add none, so the count stays at 2.
        EXPECT_EQ(held, c.slot == 0 ? 1 : 2) << "slot " << c.slot;
        playSlot(session.bank(), c.slot, path.c_str());
        stopSlot(session.bank(), c.slot);
    }
}

TEST(SoundBankDisk, FailedLoadLeavesTheSlotEmptyAndSilent) {
    struct Case {
        const char* what;
        bool encipher; // false: the bytes are stored plain
        std::string name;
        std::string bytes;
    } cases[] = {
        {"missing file", false, "", ""},
        {"not a sound", true, "notes.wav", "these are words, not a RIFF WAVE file at all"},
        {"empty file", true, "empty.wav", ""},
        {"WAV stored without enciphering", false, "plain.wav", constantWav(100, level)},
        {"WAV truncated after its header", true, "cut.wav", constantWav(100, level).substr(0, 30)},
    };
    for (const auto& c : cases) {
        DiskAudioSession session;
        const std::string good = session.addAsset("good.wav", constantWav(100, level));
        // Storing an asset and then removing it gives a path in the scene folder with no file
        // behind it; the case without a name keeps this path.
        std::string bad = session.addAsset("absent.wav", "");
        std::remove(bad.c_str());
        if (!c.name.empty()) {
            bad = session.addAsset(c.name, c.bytes);
            if (!c.encipher) {
                writeBytes(bad, c.bytes);
            }
        }
        // The good sound has to loop: a single 100 ms play would be over before the 150 ms wait
        // ends, and the silence checked below would say nothing about the failed load.
        loopSlot(session.bank(), 5, good.c_str());
        ASSERT_TRUE(session.bank()->slots[5]);
        waitMilliseconds(150);
        playSlot(session.bank(), 5, bad.c_str());
        EXPECT_FALSE(session.bank()->slots[5]) << c.what;
        waitMilliseconds(250);
        const auto frames = session.finish();
        EXPECT_GT(countFrames(frames, level, level), 0u) << c.what << ": the good sound played first";
        // The test waits 250 ms after the failed play, so asking for 180 ms (3969 frames) of
        // closing silence leaves 70 ms of slack.
        EXPECT_GT(trailingSilence(frames), framesFor(180)) << c.what << ": the old sound is gone";
    }
}

TEST(SoundBankDisk, TwoSlotsPlayTheSameFileAtOnce) {
    DiskAudioSession session;
    const std::string path = session.addAsset("same.wav", constantWav(300, level));
    playSlot(session.bank(), 1, path.c_str());
    playSlot(session.bank(), 2, path.c_str());
    EXPECT_TRUE(soundIsPlaying(session.bank()->slots[1]));
    EXPECT_TRUE(soundIsPlaying(session.bank()->slots[2]));
    waitMilliseconds(450);
    const auto frames = session.finish();
    // The second play starts slightly after the first, so the overlap may fall short of 300 ms;
    // 200 ms (4410 frames) at 20000 is enough.
    EXPECT_GT(countFrames(frames, 2 * level, 2 * level), framesFor(200)) << "both sounds are mixed together";
}

TEST(SoundBankDisk, CompressedFilesLeaveTheSlotEmpty) {
    // SDL_mixer's other loaders leak on malformed files, so the kit takes RIFF WAVE only.
    for (const char* name : {"tone.ogg", "tone.flac"}) {
        DiskAudioSession session;
        const std::string source = readBytes(std::string(TESSIVO_SOURCE_DIR) + "/tests/sound/data/" + name);
        // An unreadable source would also leave the slot empty, so the test must first know that
        // it holds the real file.
        ASSERT_NE(source, "<missing>") << name;
        const std::string path = session.addAsset(name, source);
        playSlot(session.bank(), 4, path.c_str());
        EXPECT_FALSE(session.bank()->slots[4]) << name;
        session.finish();
    }
}

TEST(SoundBankWithoutDevice, BankExistsAndCommandsDoNothing) {
    TempFolder folder;
    const std::string path = folder.file("tone.wav");
    writeEncipheredAsset(path, constantWav(100, level), "tone");
    // Must precede createSoundBank, which starts the audio subsystem. The value stays in the
    // environment afterwards, but DiskAudioSession sets its own driver before creating a bank.
    setenv("SDL_AUDIODRIVER", "tessivo-no-such-driver", 1);
    SoundBankHandle bank(createSoundBank());
    ASSERT_TRUE(bank);
    ASSERT_TRUE(bank->soundManager);
    EXPECT_FALSE(bank->soundManager->deviceOpen);
    playSlot(bank.get(), 0, path.c_str());
    loopSlot(bank.get(), 63, path.c_str());
    stopSlot(bank.get(), 0);
    for (const Sound* s : bank->slots) {
        EXPECT_FALSE(s);
    }
    // A non-null marker that is never dereferenced: finding null afterwards proves that the
    // failing call cleared the output.
    Sound* sound = reinterpret_cast<Sound*>(1);
    EXPECT_EQ(createSoundFromAsset(bank->soundManager, &sound, path.c_str(), soundCreateGlobalFocus), E_FAIL);
    EXPECT_EQ(sound, nullptr);
}

TEST(SoundBankWithoutDevice, NullBankIsIgnored) {
    playSlot(nullptr, 0, "x.wav");
    loopSlot(nullptr, 0, "x.wav");
    stopSlot(nullptr, 0);
    EXPECT_FALSE(loadSlot(nullptr, 0, "x.wav"));
    destroySoundBank(nullptr);
}

TEST(SoundFromAsset, ResultCodes) {
    DiskAudioSession session;
    const std::string good = session.addAsset("good.wav", constantWav(20, level));
    const std::string text = session.addAsset("text.wav", "no sound in here, only text of some length");
    // The first case has a good file, so the null manager alone causes E_FAIL;
    // createSoundFromMemory answers E_INVALIDARG for a null manager instead.
    struct Case {
        bool withManager;
        std::string path;
        HRESULT expected;
    } cases[] = {
        {false, good, E_FAIL},
        {true, good + ".missing", E_INVALIDARG}, // a failed read hands over no data
        {true, text, E_FAIL},
        {true, good, S_OK},
    };
    for (const auto& c : cases) {
        Sound* sound = reinterpret_cast<Sound*>(1);
        const HRESULT hr = createSoundFromAsset(c.withManager ? session.bank()->soundManager : nullptr,
                                                &sound, c.path.c_str(), soundCreateGlobalFocus);
        EXPECT_EQ(hr, c.expected) << c.path;
        EXPECT_EQ(sound != nullptr, c.expected == S_OK) << c.path;
        destroySound(sound);
    }
}

} // namespace
} // namespace tessivo

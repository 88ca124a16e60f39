/*
 * Runs the sound commands as script text and checks their error text, the slots of the session's
 * bank and the samples that reach the output. The fixture makes its bank the session's, which is
 * how the commands find it, and takes it away again before the bank is destroyed. Tests that look
 * at samples wait in real time, then call finish, which closes the session and returns the frames
 * written. The last test runs the same commands with no bank set.
 */
#include "script/sound_commands.h"

#include "assets/sound_bank.h"
#include "tests/script/script_test_support.h"
#include "tests/sound/sound_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tessivo {
namespace {

using namespace test;

// Twice this level is 20000, still within the 16-bit limit of 32767, so two sounds mixed together
// would show up as a value of their own instead of a clipped one.
constexpr std::int16_t level = 10000;

// A bank on SDL's disk driver made the session's bank, with one short sound file in its folder.
class SoundCommands : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(audio.bank());
        path = audio.addAsset("beep.wav", constantWav(50, level));
        setSessionSoundBank(audio.bank());
    }
    // The session's bank is shared state that outlives the fixture, so it is cleared before the
    // audio member goes.
    void TearDown() override { setSessionSoundBank(nullptr); }

    // The slots that hold a sound.
    std::vector<int> loadedSlots() const {
        std::vector<int> loaded;
        for (std::uint32_t i = 0; i < soundSlotCount; ++i) {
            if (audio.bank()->slots[i]) {
                loaded.push_back(static_cast<int>(i));
            }
        }
        return loaded;
    }

    // Frames the device wrote, after the bank is no longer the session's.
    std::vector<Frame> finish() {
        setSessionSoundBank(nullptr);
        return audio.finish();
    }

    DiskAudioSession audio;
    CommandState lua;
    std::string path;
};

TEST_F(SoundCommands, TypeErrorsRaiseBeforeTheBankIsTouched) {
    const std::string file = "'" + path + "'";
    const std::string calls[] = {
        "AR.playSound()",
        "AR.playSound(0)",
        "AR.playSound('zero', " + file + ")",
        "AR.playSound({}, " + file + ")",
        "AR.playSound(0, {})",
        "AR.playSound(0, nil)",
        "AR.loopSound(0)",
        "AR.loopSound(nil, " + file + ")",
        "AR.loopSound(0, function() end)",
        "AR.stopSound()",
        "AR.stopSound('first')",
    };
    for (const std::string& call : calls) {
        EXPECT_EQ(lua.run(call), "bad arguments(type error)") << call;
        EXPECT_TRUE(loadedSlots().empty()) << call;
    }
}

TEST_F(SoundCommands, SlotIsTruncatedAndOutOfRangeSlotsAreIgnored) {
    struct Case {
        const char* slot;
        std::vector<int> loaded;
    };
    // The number is cut towards zero, so 63.9 gives 63 and -0.5 gives 0. The last two are 2^32 and
    // 1 - 2^32, which would wrap to slots 0 and 1 if they were narrowed to 32 bits before the
    // range check.
    const Case cases[] = {
        {"0", {0}}, {"63", {63}}, {"63.9", {63}},     {"-0.5", {0}},       {"'5'", {5}},
        {"64", {}}, {"-1", {}},   {"4294967296", {}}, {"-4294967295", {}},
    };
    for (const Case& c : cases) {
        for (const char* command : {"playSound", "loopSound"}) {
            const std::string call = std::string("AR.") + command + "(" + c.slot + ", '" + path + "')";
            EXPECT_EQ(lua.run(call), "") << call;
            EXPECT_EQ(loadedSlots(), c.loaded) << call;
            for (int slot : loadedSlots()) {
                EXPECT_TRUE(soundIsPlaying(audio.bank()->slots[static_cast<std::size_t>(slot)])) << call;
                // A load that fails empties the slot again for the next case.
                loadSlot(audio.bank(), static_cast<std::uint32_t>(slot), "no-such-file.wav");
            }
        }
    }
}

TEST_F(SoundCommands, StopSoundOnAnEmptySlotDoesNothing) {
    for (const char* call : {"AR.stopSound(0)", "AR.stopSound(63)", "AR.stopSound(64)", "AR.stopSound(-1)"}) {
        EXPECT_EQ(lua.run(call), "") << call;
    }
    EXPECT_TRUE(loadedSlots().empty());
}

TEST_F(SoundCommands, PlayedSoundReachesTheOutputOnce) {
    ASSERT_EQ(lua.run("AR.playSound(3, '" + path + "')"), "");
    // Five times the length of the sound, which leaves time for it to end.
    waitMilliseconds(250);
    EXPECT_FALSE(soundIsPlaying(audio.bank()->slots[3])) << "a played sound ends by itself";
    const auto frames = finish();
    // An exact count: fewer frames would mean a cut sound, more a repeated one.
    EXPECT_EQ(countFrames(frames, level, level), framesFor(50));
}

TEST_F(SoundCommands, LoopedSoundRepeatsUntilStopped) {
    ASSERT_EQ(lua.run("AR.loopSound(7, '" + path + "')"), "");
    waitMilliseconds(300);
    ASSERT_TRUE(soundIsPlaying(audio.bank()->slots[7])) << "a looped sound goes on past its end";
    // 7.5 is truncated to slot 7, as in the other commands.
    ASSERT_EQ(lua.run("AR.stopSound(7.5)"), "");
    EXPECT_FALSE(soundIsPlaying(audio.bank()->slots[7]));
    EXPECT_TRUE(audio.bank()->slots[7]) << "a stopped sound stays loaded";
    const auto frames = finish();
    // 300 ms hold six rounds of 50 ms; asking for four leaves room for the timing of the device.
    EXPECT_GE(countFrames(frames, level, level), 4 * framesFor(50)) << "several rounds of the 50 ms loop";
    EXPECT_EQ(countFrames(frames, 2 * level, 2 * level), 0u) << "one sound at a time";
}

TEST(SoundCommandsWithoutBank, RaiseOnlyTypeErrors) {
    setSessionSoundBank(nullptr);
    test::CommandState lua;
    struct Case {
        const char* call;
        const char* error;
    };
    // Arguments are checked even without a bank: well-formed calls do nothing quietly, while
    // malformed ones raise the same error as with a bank.
    const Case cases[] = {
        {"AR.playSound(0, 'beep.wav')", ""},
        {"AR.loopSound(1, 'beep.wav')", ""},
        {"AR.stopSound(0)", ""},
        {"AR.playSound(0)", "bad arguments(type error)"},
        {"AR.loopSound('x', 'beep.wav')", "bad arguments(type error)"},
        {"AR.stopSound(nil)", "bad arguments(type error)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lua.run(c.call), c.error) << c.call;
    }
}

} // namespace
} // namespace tessivo

// Keyframed animation sets and the animation controller.
#include "model/anim/animation_controller.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tessivo {
namespace {

constexpr float pi = 3.14159265358979f;

// Half angles, since a unit quaternion holds the sine and cosine of half the turn: aboutZ(pi / 2)
// is {0, 0, 0.707, 0.707}, with w last.
Quat aboutZ(float angle) {
    return Quat{0, 0, std::sin(angle / 2), std::cos(angle / 2)};
}

// Compares element by element so that a failure names the row and column. Translation sits in row
// 3 (the tests read x from m[3][0]), so a failure at "element 30" is a wrong x offset.
void expectMatrixNear(const Mat4& actual, const Mat4& expected, float tolerance = 1e-5f) {
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            EXPECT_NEAR(actual.m[r][c], expected.m[r][c], tolerance) << "element " << r << c;
        }
    }
}

// A set at 10 ticks per second: translation x from 0 to 10 over ticks 0..20 (2 s), rotation about
// z from 0 to 90 degrees over the same time.
std::shared_ptr<KeyframedAnimationSet> walkSet(PlaybackType type, const std::string& frame = "Bone") {
    std::shared_ptr<KeyframedAnimationSet> set;
    // EXPECT and not ASSERT in this helper: ASSERT leaves with a bare return, which does not
    // compile in a function that returns a value.
    EXPECT_EQ(createKeyframedAnimationSet("Walk", 10.0, type, 4, {}, set), S_OK);
    AnimationKeys keys;
    keys.name = frame;
    // Listed by place, the first key would be tick 20. The x of 2.5 that the tests expect at tick
    // 5 only comes out when the keys are ordered by their tick.
    keys.translationKeys = {{20, {10, 0, 0}}, {0, {0, 0, 0}}}; // out of order on purpose
    keys.rotationKeys = {{0, aboutZ(0)}, {20, aboutZ(pi / 2)}};
    EXPECT_EQ(registerAnimationSRTKeys(*set, keys), S_OK);
    return set;
}

TEST(AnimationSet, SamplesInterpolateAndClampAtTheEnds) {
    const auto set = walkSet(PlaybackType::loop);
    struct Case {
        double seconds;
        float x;
        float angle;
    };
    // Seconds times 10 give the tick: 0.5 s is tick 5, a quarter of the way to tick 20, so x is
    // 2.5 and the angle pi / 8. The times 3 and -1 lie outside the keys and hold the nearest end
    // even though the set loops: sampling does not wrap, periodicPosition does.
    const Case cases[] = {{0, 0, 0},       {0.5, 2.5f, pi / 8}, {1, 5, pi / 4},
                          {2, 10, pi / 2}, {3, 10, pi / 2},     {-1, 0, 0}};
    for (const Case& c : cases) {
        Vec3 s, t;
        Quat r;
        sampleAnimation(*set, set->animations[0], c.seconds, s, r, t);
        EXPECT_NEAR(t.x, c.x, 1e-5f) << c.seconds;
        EXPECT_NEAR(s.x, 1, 1e-6f) << "no scale keys gives scale 1";
        const Quat expected = aboutZ(c.angle);
        // The dot product of two unit quaternions is 1 or -1 when they are the same rotation,
        // because q and -q turn alike; hence the absolute value. The x and y terms drop out as
        // they are 0 in the expected one.
        EXPECT_NEAR(std::fabs(r.z * expected.z + r.w * expected.w), 1, 1e-5f) << c.seconds;
    }
}

TEST(AnimationSet, PeriodicPositionByPlaybackType) {
    struct Case {
        PlaybackType type;
        double position;
        double expected;
    };
    // The period is 2 s. A loop takes off whole periods, so 2.5 gives 0.5 and -0.5 comes back in
    // from the end at 1.5. Playing once stops at 2. Ping-pong runs back in every second period:
    // 2.5 is 0.5 past the turn, so 2 - 0.5 = 1.5, and 4.5 is forwards again at 0.5.
    const Case cases[] = {
        {PlaybackType::loop, 0.5, 0.5},     {PlaybackType::loop, 2.5, 0.5},
        {PlaybackType::loop, 4.0, 0.0},     {PlaybackType::loop, -0.5, 1.5},
        {PlaybackType::once, 2.5, 2.0},     {PlaybackType::once, 0.75, 0.75},
        {PlaybackType::pingPong, 2.5, 1.5}, {PlaybackType::pingPong, 4.5, 0.5},
    };
    for (const Case& c : cases) {
        const auto set = walkSet(c.type);
        EXPECT_DOUBLE_EQ(animationSetPeriod(*set), 2.0);
        EXPECT_NEAR(periodicPosition(*set, c.position), c.expected, 1e-9)
            << static_cast<int>(c.type) << " at " << c.position;
    }
    // No animation is registered here, so no key gives the set a length. Wrapping by a period of 0
    // would yield NaN, which is why the position has to be a plain 0.
    std::shared_ptr<KeyframedAnimationSet> still;
    ASSERT_EQ(createKeyframedAnimationSet("Bind", 4800, PlaybackType::loop, 0, {}, still), S_OK);
    EXPECT_EQ(periodicPosition(*still, 3.0), 0.0) << "a set with keys at tick 0 only stays at 0";
}

TEST(AnimationSet, RefusesDuplicateNamesAndAFullSet) {
    std::shared_ptr<KeyframedAnimationSet> set;
    ASSERT_EQ(createKeyframedAnimationSet("S", 30, PlaybackType::loop, 2, {}, set), S_OK);
    AnimationKeys a;
    a.name = "A";
    EXPECT_EQ(registerAnimationSRTKeys(*set, a), S_OK);
    // A refused duplicate must not use up one of the two places: "B" still fits after it, and only
    // "C" meets the full set.
    EXPECT_EQ(registerAnimationSRTKeys(*set, a), E_FAIL);
    a.name = "B";
    EXPECT_EQ(registerAnimationSRTKeys(*set, a), S_OK);
    a.name = "C";
    EXPECT_EQ(registerAnimationSRTKeys(*set, a), E_FAIL);
    // A rate of 0 ticks per second cannot turn ticks into seconds, so creation refuses it.
    EXPECT_EQ(createKeyframedAnimationSet("S", 0, PlaybackType::loop, 2, {}, set), E_INVALIDARG);
}

// Each test starts with a controller for 4 outputs, 2 sets and 2 tracks, where track 0 is enabled
// and plays the walk set. The counts matter to the tests that fill a table up to its maximum.
struct ControllerFixture : ::testing::Test {
    void SetUp() override {
        ASSERT_EQ(createAnimationController(4, 2, 2, 0, controller), S_OK);
        ASSERT_EQ(registerAnimationSet(*controller, walkSet(PlaybackType::loop)), S_OK);
        ASSERT_EQ(registerAnimationOutput(*controller, "Bone", &bone), S_OK);
        ASSERT_EQ(registerAnimationOutput(*controller, "Other", &other), S_OK);
        setTrackAnimationSet(*controller, 0, controller->sets[0]);
        setTrackEnable(*controller, 0, true);
    }
    std::shared_ptr<AnimationController> controller;
    // The controller keeps the addresses of these two matrices and writes through them on each
    // advance, so they have to live as long as it is advanced.
    Mat4 bone;
    // Starts away from the default matrix, so a stray write of a default pose would show.
    Mat4 other = matrixTranslation(7, 8, 9);
};

TEST_F(ControllerFixture, AdvanceWritesScaleRotationTranslationIntoBoundOutputs) {
    ASSERT_EQ(advanceTime(*controller, 1.0), S_OK);
    EXPECT_DOUBLE_EQ(controller->time, 1.0);
    expectMatrixNear(bone, matrixMultiply(matrixRotationZ(pi / 4), matrixTranslation(5, 0, 0)));
    expectMatrixNear(other, matrixTranslation(7, 8, 9)); // no animation of that name: untouched
    ASSERT_EQ(advanceTime(*controller, 1.5), S_OK);      // 2.5 s loops to 0.5 s
    EXPECT_DOUBLE_EQ(controller->time, 2.5);
    expectMatrixNear(bone, matrixMultiply(matrixRotationZ(pi / 8), matrixTranslation(2.5f, 0, 0)));
}

TEST_F(ControllerFixture, TrackSettingsDecideWhatIsWritten) {
    setTrackEnable(*controller, 0, false);
    advanceTime(*controller, 1.0);
    expectMatrixNear(bone, Mat4{});
    EXPECT_EQ(controller->tracks[0].position, 0.0) << "a disabled track does not move";
    setTrackEnable(*controller, 0, true);
    setTrackSpeed(*controller, 0, 0.5);
    // Advancing by 1 s at speed 0.5 moves the track by 0.5 s, from 1.0 to 1.5. That is tick 15,
    // three quarters of the way: x 7.5 and 3/4 of 90 degrees.
    setTrackPosition(*controller, 0, 1.0);
    advanceTime(*controller, 1.0); // position 1.5 s
    expectMatrixNear(bone, matrixMultiply(matrixRotationZ(3 * pi / 8), matrixTranslation(7.5f, 0, 0)));
    // Resetting sets back the controller's clock alone; the track keeps its position, so the
    // animation does not jump.
    resetTime(*controller);
    EXPECT_EQ(controller->time, 0.0);
    EXPECT_EQ(controller->tracks[0].position, 1.5);
    EXPECT_EQ(setTrackEnable(*controller, 2, true), E_INVALIDARG);
}

// The weights are taken relative to their sum: 1 and 1 make halves, so x is 5 / 2, y is 4 / 2 and
// the angle 45 / 2 degrees. Adding without dividing would give x 5 and y 4.
TEST_F(ControllerFixture, TwoTracksBlendByWeight) {
    std::shared_ptr<KeyframedAnimationSet> still;
    ASSERT_EQ(createKeyframedAnimationSet("Still", 10, PlaybackType::loop, 1, {}, still), S_OK);
    AnimationKeys keys;
    keys.name = "Bone";
    keys.translationKeys = {{0, {0, 4, 0}}};
    registerAnimationSRTKeys(*still, keys);
    ASSERT_EQ(registerAnimationSet(*controller, still), S_OK);
    setTrackAnimationSet(*controller, 1, still);
    setTrackEnable(*controller, 1, true);
    setTrackWeight(*controller, 0, 1.0);
    setTrackWeight(*controller, 1, 1.0);
    advanceTime(*controller, 1.0); // track 0: x 5 and 45 degrees; track 1: y 4, no rotation
    expectMatrixNear(bone, matrixMultiply(matrixRotationZ(pi / 8), matrixTranslation(2.5f, 2, 0)));
}

TEST_F(ControllerFixture, SetsAreRegisteredOnceWithinTheMaximumAndReplacedInPlace) {
    const auto extra = walkSet(PlaybackType::once);
    // Registration goes by the set object and not by its name: the same object is refused, while
    // extra, also called "Walk", is accepted.
    EXPECT_EQ(registerAnimationSet(*controller, controller->sets[0]), E_FAIL);
    EXPECT_EQ(registerAnimationSet(*controller, extra), S_OK);
    EXPECT_EQ(registerAnimationSet(*controller, walkSet(PlaybackType::once)), E_FAIL) << "maximum of 2 sets";
    const auto first = controller->sets[0];
    const auto replacement = walkSet(PlaybackType::once);
    ASSERT_EQ(replaceAnimationSet(*controller, first.get(), replacement), S_OK);
    EXPECT_EQ(getAnimationSet(*controller, 0), replacement);
    EXPECT_EQ(controller->tracks[0].set, replacement) << "the track follows the replacement";
    // Unregistering clears the track that played the set and closes the gap, so extra moves from
    // index 1 to index 0. An index kept from before this call may name another set afterwards.
    ASSERT_EQ(unregisterAnimationSet(*controller, replacement.get()), S_OK);
    EXPECT_EQ(controller->tracks[0].set, nullptr);
    EXPECT_EQ(getAnimationSet(*controller, 0), extra);
    EXPECT_EQ(getAnimationSet(*controller, 1), nullptr);
}

// A known name only changes its address and takes no new place, so the count stays 2 and "C" and
// "D" still fit; "E" would be the fifth. The old matrix is no longer written, which the last line
// checks.
TEST_F(ControllerFixture, OutputsRebindByNameWithinTheMaximum) {
    Mat4 elsewhere;
    EXPECT_EQ(registerAnimationOutput(*controller, "Bone", &elsewhere), S_OK);
    EXPECT_EQ(controller->outputs.size(), 2u);
    Mat4 spare[2];
    EXPECT_EQ(registerAnimationOutput(*controller, "C", &spare[0]), S_OK);
    EXPECT_EQ(registerAnimationOutput(*controller, "D", &spare[1]), S_OK);
    EXPECT_EQ(registerAnimationOutput(*controller, "E", &spare[1]), E_FAIL);
    advanceTime(*controller, 1.0);
    EXPECT_NEAR(elsewhere.m[3][0], 5, 1e-5f);
    expectMatrixNear(bone, Mat4{});
}

TEST_F(ControllerFixture, CloneSharesSetsAndKeepsTracksWithinNewMaxima) {
    setTrackPosition(*controller, 0, 0.5);
    std::shared_ptr<AnimationController> clone;
    ASSERT_EQ(cloneAnimationController(*controller, 4, 2, 3, 0, clone), S_OK);
    EXPECT_EQ(clone->maxTracks, 3u);
    ASSERT_EQ(clone->tracks.size(), 3u);
    EXPECT_EQ(clone->sets[0], controller->sets[0]);
    EXPECT_EQ(clone->tracks[0].position, 0.5);
    EXPECT_TRUE(clone->tracks[0].enabled);
    advanceTime(*clone, 0.5);
    EXPECT_EQ(controller->tracks[0].position, 0.5) << "advancing the clone leaves the source";
    // The clone went from 0.5 to 1.0 s, which is x 5. Clone and source write the same matrix, so
    // whichever advances last decides what it holds.
    EXPECT_NEAR(bone.m[3][0], 5, 1e-5f) << "the clone writes the outputs it copied";
    // The source has two outputs bound and a clone limited to one could not hold them, so cloning
    // is refused rather than dropping one.
    EXPECT_EQ(cloneAnimationController(*controller, 1, 2, 2, 0, clone), E_INVALIDARG);
}

} // namespace
} // namespace tessivo

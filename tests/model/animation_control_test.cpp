// Selecting, stepping and adopting animation controllers on loaded models.
#include "model/allocate_hierarchy.h"
#include "model_test_support.h"
#include "tests/support/test_models.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>

namespace tessivo {
namespace {

using testing::ScratchFolder;

// Root with child Bone at (7, 8, 9). Set "Turn": Bone turns 0 -> 90 degrees about z over ticks
// 0..100 at 100 ticks per second (1 s). Set "Slide": Bone's translation x 0 -> 10 over 2 s.
// Set "Lost": also moves a frame "Ghost" that the model lacks.
const char* const animatedText = R"(xof 0303txt 0032
AnimTicksPerSecond { 100; }
Frame Root {
 FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1;; }
 Frame Bone {
  FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 7,8,9,1;; }
 }
}
AnimationSet Turn {
 Animation { { Bone }
  AnimationKey { 0; 2; 0;4;1,0,0,0;;, 100;4;0.7071068,0,0,-0.7071068;;; }
  AnimationKey { 2; 1; 0;3;7,8,9;;; }
 }
}
AnimationSet Slide {
 Animation { { Bone }
  AnimationKey { 2; 2; 0;3;0,0,0;;, 200;3;10,0,0;;; }
 }
}
AnimationSet Lost {
 Animation { { Bone } AnimationKey { 2; 1; 0;3;1,1,1;;; } }
 Animation { { Ghost } AnimationKey { 2; 1; 0;3;1,2,3;;; } }
}
)";

// The same frames without animation.
const char* const stillText = R"(xof 0303txt 0032
Frame Root {
 FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1;; }
 Frame Bone {
  FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 7,8,9,1;; }
 }
}
)";

constexpr float pi = 3.14159265358979f;

// Every test gets its own folder and freshly loaded model, so selections and steps in one test
// can't reach another. A fatal failure in SetUp keeps the test body from running, which is why the
// bodies use bone without checking it.
struct AnimatedModel : ::testing::Test {
    void SetUp() override {
        animatedPath = folder.addText("animated.x", animatedText);
        stillPath = folder.addText("still.x", stillText);
        ASSERT_EQ(model.loadFromFile(animatedPath), S_OK);
        bone = model.findFrame("Bone");
        ASSERT_NE(bone, nullptr);
    }
    // Vectors are rows here, so a turn by a about z puts cos a and sin a in the first two places
    // of row 0. Scaling the row by a positive factor leaves the angle unchanged, so this can't
    // detect a scaled pose.
    float boneAngle() const {
        return std::atan2(bone->transformationMatrix.m[0][1], bone->transformationMatrix.m[0][0]);
    }
    // Row 3 holds the translation.
    float boneX() const { return bone->transformationMatrix.m[3][0]; }
    // Needs a model that has a controller; the pointer is not checked.
    double time() const { return model.getAnimController()->time; }
    // Returns -1 when no set has the name, so check the result before casting it to the unsigned
    // index that selectAnimationSet takes.
    int setIndex(const std::string& name) const {
        const auto& sets = model.getAnimController()->sets;
        for (std::size_t i = 0; i < sets.size(); ++i) {
            if (sets[i]->name == name) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }

    // Declared before the model, so it is destroyed after it.
    ScratchFolder folder;
    std::string animatedPath, stillPath;
    CAllocateHierarchy model;
    // Points into model and is not owned. The tests read it across selections and steps, so those
    // must go on writing to this same frame object.
    ModelFrame* bone = nullptr;
};

// Turn covers 90 degrees in 100 ticks at 100 ticks per second, so 0.25 s is tick 25: 22.5 degrees,
// or pi / 8.
TEST_F(AnimatedModel, LoopRepeatsAndOnceHoldsTheLastPose) {
    struct Case {
        PlaybackType type;
        std::vector<double> steps;
        float angle;
    };
    const Case cases[] = {
        {playLoop, {0.25}, pi / 8},
        {playLoop, {0.5, 0.5, 0.25}, pi / 8}, // 1.25 s wraps to 0.25 s
        {playOnce, {0.5, 0.5, 0.25}, pi / 2}, // holds the last key
        {playOnce, {3.0}, pi / 2},
    };
    for (const Case& c : cases) {
        // Selecting again puts the time back to zero, which lets the cases share one model.
        // Without that, each case would start where the last one ended.
        ASSERT_EQ(model.selectAnimationSet(0, c.type), S_OK);
        double sum = 0;
        for (double step : c.steps) {
            ASSERT_EQ(model.stepAnimation(step), S_OK);
            sum += step;
        }
        EXPECT_NEAR(boneAngle(), c.angle, 1e-4f);
        // The controller's time is not wrapped when the set loops: in the second case it reads
        // 1.25 while the pose is the one for 0.25 s.
        EXPECT_DOUBLE_EQ(time(), sum) << "the time is the sum of the steps";
        // Turn has a single translation key at (7, 8, 9), so y must stay 8 at whatever time the
        // pose is taken.
        EXPECT_NEAR(bone->transformationMatrix.m[3][1], 8, 1e-5f);
    }
}

TEST_F(AnimatedModel, ReselectingRestartsFromTimeZeroKeepingTheSetsPlace) {
    ASSERT_EQ(model.selectAnimationSet(1, playOnce), S_OK);
    // Slide lasts 2 s, so 5 s is well past its end and playOnce holds the last key, x = 10.
    model.stepAnimation(5.0);
    EXPECT_NEAR(boneX(), 10, 1e-5f);
    const auto before = model.getAnimController()->sets[1];
    ASSERT_EQ(model.selectAnimationSet(1, playLoop), S_OK);
    EXPECT_EQ(time(), 0.0);
    EXPECT_NE(model.getAnimController()->sets[1], before) << "every selection builds a fresh set";
    EXPECT_EQ(model.getAnimController()->sets[1]->name, "Slide");
    EXPECT_EQ(model.getAnimController()->sets[1]->playbackType, playLoop);
    // 2.5 s wraps to 0.5 s of the 2 s slide, a quarter of the way from 0 to 10, hence x = 2.5. Had
    // the earlier 5 s been kept, 7.5 s would wrap to 1.5 s and give 7.5.
    model.stepAnimation(2.5);
    EXPECT_NEAR(boneX(), 2.5f, 1e-5f) << "loops again from its start";
    // A selected set plays on track 0 at normal speed. Track 1 must exist but stay disabled, so no
    // second set mixes into the pose.
    const AnimationTrack& track = model.getAnimController()->tracks[0];
    EXPECT_TRUE(track.enabled);
    EXPECT_EQ(track.speed, 1.0);
    EXPECT_FALSE(model.getAnimController()->tracks[1].enabled);
}

TEST_F(AnimatedModel, ASetThatMovesAMissingFramePlaysOnTheFramesThatExist) {
    // "Lost" also moves Ghost, which the model lacks (as a set made for a model with one more bone
    // does): it is selected, plays on Bone, and drives nothing else.
    ASSERT_EQ(model.selectAnimationSet(1, playLoop), S_OK);
    // Leaves the time at 0.5 and Bone at x = 2.5, so the zero time and x = 1 checked below can
    // only come from selecting Lost.
    model.stepAnimation(0.5);
    const int lost = setIndex("Lost");
    ASSERT_GE(lost, 0);
    EXPECT_EQ(model.selectAnimationSet(static_cast<std::uint32_t>(lost), playLoop), S_OK);
    EXPECT_EQ(model.getAnimController()->tracks[0].set->name, "Lost");
    EXPECT_DOUBLE_EQ(time(), 0.0);
    model.stepAnimation(0.5);
    // Lost holds one key for Bone, (1, 1, 1), so x is 1 at any time.
    EXPECT_NEAR(boneX(), 1, 1e-5f) << "Bone follows Lost's key";
    EXPECT_EQ(model.findFrame("Ghost"), nullptr);
    // A failed selection still keeps the old set playing, its time unchanged.
    EXPECT_EQ(model.selectAnimationSet(99, playLoop), E_INVALIDARG);
    EXPECT_EQ(model.getAnimController()->tracks[0].set->name, "Lost");
    EXPECT_DOUBLE_EQ(time(), 0.5);
}

TEST_F(AnimatedModel, AdoptedControllerDrivesOnlyTheAdoptingModelsFrames) {
    CAllocateHierarchy still;
    ASSERT_EQ(still.loadFromFile(stillPath), S_OK);
    ASSERT_EQ(still.getAnimController(), nullptr);
    EXPECT_EQ(still.selectAnimationSet(0, playLoop), S_OK) << "ignored without a controller";
    EXPECT_EQ(still.stepAnimation(1.0), S_OK);

    // Declared outside the block so that it outlives the model it is cloned from.
    std::shared_ptr<AnimationController> clone;
    {
        // The animation file is loaded into a temporary model, cloned, and the temporary dropped.
        CAllocateHierarchy temporary;
        ASSERT_EQ(temporary.loadFromFile(animatedPath), S_OK);
        const AnimationController& c = *temporary.getAnimController();
        // The clone keeps the source's limits, except that it gets at least as many tracks as
        // sets.
        ASSERT_EQ(cloneAnimationController(c, c.maxOutputs, c.maxSets, std::max(c.maxTracks, c.maxSets),
                                           c.maxEvents, clone),
                  S_OK);
        // The source's frames are gone before the clone is adopted, so the clone has to find its
        // targets among the adopting model's frames.
        temporary.destroyModel();
    }
    ASSERT_EQ(still.adoptAnimController(clone), S_OK);
    EXPECT_EQ(still.adoptAnimController(clone), E_FAIL) << "a second controller is refused";
    EXPECT_EQ(model.adoptAnimController(clone), E_FAIL) << "a model with its own keeps it";
    EXPECT_EQ(still.adoptAnimController(nullptr), E_FAIL);

    ModelFrame* stillBone = still.findFrame("Bone");
    // A copy, not a reference, so that a later write to the fixture's bone would show.
    const Mat4 modelBoneBefore = bone->transformationMatrix;
    ASSERT_EQ(still.selectAnimationSet(1, playLoop), S_OK);
    // 1 s is halfway through Slide, so x is 5.
    still.stepAnimation(1.0);
    EXPECT_NEAR(stillBone->transformationMatrix.m[3][0], 5, 1e-5f);
    EXPECT_EQ(bone->transformationMatrix.m[3][0], modelBoneBefore.m[3][0]);
}

TEST_F(AnimatedModel, AdoptedControllerIsBoundBeforeItsFirstAdvance) {
    CAllocateHierarchy still;
    ASSERT_EQ(still.loadFromFile(stillPath), S_OK);
    const AnimationController& c = *model.getAnimController();
    std::shared_ptr<AnimationController> clone;
    ASSERT_EQ(cloneAnimationController(c, c.maxOutputs, c.maxSets, c.maxSets, c.maxEvents, clone), S_OK);
    ASSERT_EQ(still.adoptAnimController(clone), S_OK);
    // No selection: the file's own set 0 plays on track 0 into the adopting model's frame.
    const Mat4 before = bone->transformationMatrix;
    // This is the clone's first advance, with no selection before it that could have bound its
    // frames. 0.5 s is tick 50 of Turn, so the expected angle is 45 degrees.
    still.stepAnimation(0.5);
    EXPECT_NEAR(std::atan2(still.findFrame("Bone")->transformationMatrix.m[0][1],
                           still.findFrame("Bone")->transformationMatrix.m[0][0]),
                pi / 4, 1e-4f);
    // Compared exactly, over all 16 elements, because the source model's matrix must not be
    // written at all.
    for (int k = 0; k < 16; ++k) {
        EXPECT_EQ(bone->transformationMatrix.m[k / 4][k % 4], before.m[k / 4][k % 4]);
    }
}

TEST(AnimationKeys, RotationKeySignAndMatrixKeysReproduceTheFramePose) {
    TESSIVO_SKIP_WITHOUT_MODEL("crafted/Z_convention_probe.x");
    // The probe file's frame matrix, its rotation key (w, x, y, z) = (.707, 0, 0, -.707) and its
    // matrix key all encode one pose: a quarter turn about z.
    ScratchFolder folder;
    const std::string path = folder.addShared("crafted/Z_convention_probe.x", "Z_convention_probe.x");
    CAllocateHierarchy model;
    ASSERT_EQ(model.loadFromFile(path), S_OK);
    ModelFrame* root = model.findFrame("Root");
    ASSERT_NE(root, nullptr);
    // Copied before any selection or step, since stepping overwrites the frame's matrix.
    const Mat4 filePose = root->transformationMatrix;
    struct Case {
        const char* set;
        Mat4 expected;
    };
    // Spin also scales by 2. With row vectors the left factor applies first, so the scaling comes
    // before the file's turn.
    const Case cases[] = {
        {"Spin", matrixMultiply(matrixScaling(2, 2, 2), filePose)},
        {"MatrixKeys", filePose},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        const auto& sets = model.getAnimController()->sets;
        std::uint32_t index = 0;
        // If no set has the name, index ends at sets.size() and the assertion below stops the test
        // before the selection.
        while (index < sets.size() && sets[index]->name != c.set) {
            ++index;
        }
        ASSERT_LT(index, sets.size());
        ASSERT_EQ(model.selectAnimationSet(index, playLoop), S_OK);
        // A zero step writes the pose for time 0 into the frames without moving the time on.
        model.stepAnimation(0.0);
        for (int k = 0; k < 16; ++k) {
            EXPECT_NEAR(root->transformationMatrix.m[k / 4][k % 4], c.expected.m[k / 4][k % 4], 1e-5f) << k;
        }
    }
}

TEST(AnimationKeys, RotationKeysAreTakenAsUnitQuaternions) {
    // A quarter turn about z, written at several lengths as real exporters do; at 0.5 s the pose is
    // an eighth turn between the identity key and it, and never scaled.
    struct Case {
        const char* written; // (w, x, y, z) of the second key
        float length;
    };
    const Case cases[] = {{"0.7071068,0,0,-0.7071068", 1}, {"1.4142136,0,0,-1.4142136", 2},
                          {"0.3535534,0,0,-0.3535534", 0.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        ScratchFolder folder;
        const std::string text = std::string("xof 0303txt 0032\nAnimTicksPerSecond { 100; }\n"
                                             "Frame Bone { FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, "
                                             "0,0,0,1;; } }\n"
                                             "AnimationSet Turn { Animation { { Bone }\n"
                                             " AnimationKey { 0; 2; 0;4;1,0,0,0;;, 100;4;") +
                                 c.written + ";;; } } }\n";
        CAllocateHierarchy model;
        ASSERT_EQ(model.loadFromFile(folder.addText("turn.x", text)), S_OK);
        for (const auto& [seconds, angle] : {std::pair{0.5, pi / 4}, std::pair{1.0, pi / 2}}) {
            // Selecting again restarts the time, so the second pass samples 1.0 s and not 1.5 s.
            // Playing once makes 1.0 s the held last key, where a looping 1 s set would wrap to
            // its start.
            model.selectAnimationSet(0, playOnce);
            model.stepAnimation(seconds);
            const Mat4& m = model.findFrame("Bone")->transformationMatrix;
            EXPECT_NEAR(std::atan2(m.m[0][1], m.m[0][0]), angle, 1e-5f) << seconds;
            // The angle check can't see a uniform scale, as it cancels in atan2. Each row's length
            // must therefore be 1 as well, which fails if a key's length leaks into the matrix.
            for (int row = 0; row < 3; ++row) {
                EXPECT_NEAR(std::hypot(m.m[row][0], m.m[row][1], m.m[row][2]), 1.0f, 1e-5f) << seconds << " row " << row;
            }
        }
    }
}

TEST(AnimationKeys, MissingKeyKindsKeepTheFramesOwnPose) {
    TESSIVO_SKIP_WITHOUT_MODEL("crafted/U_anim_partial.x");
    // U_anim_partial's Run only rotates Bone; Bone stays at its own (7, 8, 9).
    ScratchFolder folder;
    CAllocateHierarchy model;
    ASSERT_EQ(model.loadFromFile(folder.addShared("crafted/U_anim_partial.x", "U_anim_partial.x")), S_OK);
    // Steps before any selection, so this first check covers the set as it plays straight after
    // loading; the selection below repeats it for a set chosen by index.
    model.stepAnimation(0.0);
    const ModelFrame* bone = model.findFrame("Bone");
    EXPECT_NEAR(bone->transformationMatrix.m[3][0], 7, 1e-5f);
    EXPECT_NEAR(bone->transformationMatrix.m[3][2], 9, 1e-5f);
    EXPECT_EQ(model.selectAnimationSet(0, playLoop), S_OK) << "Run also names the missing frame Ghost";
    model.stepAnimation(0.0);
    EXPECT_NEAR(bone->transformationMatrix.m[3][0], 7, 1e-5f) << "the frame keeps its own translation";
}

} // namespace
} // namespace tessivo

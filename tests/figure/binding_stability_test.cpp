// Binding's choice between the two mirror solutions of a planar marker: with stablePoses the one
// nearer the pose accepted while the marker stayed in view, without it the solver's own choice.
#include "figure/binding.h"
#include "figure/figure_list.h"

#include "tests/figure/figure_test_support.h"
#include "tools/scenegen/scene_generator.h"
#include "tracking/pose_choice.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <string>
#include <vector>

namespace tessivo {
namespace {

constexpr double pi = 3.14159265358979323846;

// Row-major rotation about x by degrees.
std::array<float, 9> rotationAboutX(double degrees) {
    const float c = static_cast<float>(std::cos(degrees * pi / 180.0));
    const float s = static_cast<float>(std::sin(degrees * pi / 180.0));
    return {1, 0, 0, 0, c, -s, 0, s, c};
}

// Row-major R = Ry(b) Rx(a).
std::array<float, 9> rotationXY(double a, double b) {
    const std::array<float, 9> x = rotationAboutX(a);
    const float c = static_cast<float>(std::cos(b * pi / 180.0));
    const float s = static_cast<float>(std::sin(b * pi / 180.0));
    const float y[9] = {c, 0, s, 0, 1, 0, -s, 0, c};
    std::array<float, 9> r{};
    // The sums build on the zeros r starts with. The product y * x applies the turn about x first
    // and the turn about y second.
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            for (int k = 0; k < 3; ++k) {
                r[static_cast<std::size_t>(3 * i + j)] += y[3 * i + k] * x[static_cast<std::size_t>(3 * k + j)];
            }
        }
    }
    return r;
}

// The rotation binding stored in the figure's marker matrix (it keeps R transposed).
std::array<float, 9> boundRotation() {
    const Mat4& m = figureAt(0)->markerMatrix;
    std::array<float, 9> r{};
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            // Swapping the indices undoes the transposition: element 5 of the result, row 1 and
            // column 2 of R, is read from m[2][1].
            r[static_cast<std::size_t>(3 * row + column)] = m.m[column][row];
        }
    }
    return r;
}

// Drives binding through a sequence of frames. A test fills the detection state, by trackingStep
// or by the real tracker, then calls bind and reads the pose from figure 0. Figures and the draw
// list are global, hence the reset before and after.
class BindingStability : public ::testing::Test {
protected:
    void SetUp() override {
        test::resetFigureWorld();
        ASSERT_EQ(newFigure("a"), 0);
        // The inputs point at the fixture's own member, so a later assignment of a fresh
        // DetectionState to it is seen by binding without setting the pointer again.
        inputs.detection = &detection;
        inputs.registeredMarkers = 1;
        inputs.poseErrorThreshold = 2.5;
        inputs.camera = defaultPictureCamera(640, 480);
    }
    void TearDown() override { test::resetFigureWorld(); }

    // One tracking step: marker 0 seen at the given centred corners, or not seen.
    void trackingStep(bool seen, const std::array<cv::Point2f, 4>& centred = {}) {
        detection.detectionTable.clear();
        // The table counts as present even when it is empty: the tracking step ran and found
        // nothing, which differs from having no table at all.
        detection.hasDetectionTable = true;
        detection.markerHistory[0].score = seen ? 0.9 : -1.0;
        if (seen) {
            MarkerDetection record;
            record.markerIndex = 0;
            record.score = 0.9;
            const float half = 50.0f;
            // A square of side 100 in the plane z = 0. Corner k in the argument must belong to
            // vertex k here: (-50, 50), (-50, -50), (50, -50), (50, 50).
            record.vertices = {{{-half, half, 0}, {-half, -half, 0}, {half, -half, 0}, {half, half, 0}}};
            for (std::size_t k = 0; k < 4; ++k) {
                // Corners are stored in work-image pixels; binding subtracts the principal point.
                record.corners[k].x = centred[k].x + 320.0f;
                record.corners[k].y = centred[k].y + 240.0f;
            }
            detection.detectionTable.push_back(record);
        }
        detection.detectionCount = static_cast<int>(detection.detectionTable.size());
        // Runs in unseen steps too, after the score and the table are set, so that a missed frame
        // ends the unbroken run of sightings.
        noteSightings(detection, 1);
    }

    double bind() {
        // Clears the list only; the figure's accepted pose stays, and the sequences depend on it
        // from one call to the next.
        drawList.clear();
        const std::int32_t marker = 0;
        return bindFigureWith(0, std::span<const std::int32_t>(&marker, 1), inputs);
    }

    DetectionState detection;
    BindingInputs inputs;
};

// Scripted solver results: two mirror solutions with their errors, depth tests and the solver's pick.
struct SolverStep {
    bool seen;
    // Errors are in the unit of poseErrorThreshold, which the fixture sets to 2.5.
    float errorA, errorB;
    bool aInFront, bInFront;
    // Counted from 1, as in the trace. Unseen steps carry 0, which would index before the array,
    // but binding returns before it estimates when the marker is not in the table.
    int chosen; // 1: A, 2: B
    // Expected bound rotation: 'A', 'B' or '-' (nothing bound).
    char stable, plain;
};

TEST_F(BindingStability, ChoosesTheRememberedSolutionOnlyWhileItIsAsGoodAndTheMarkerStayedInView) {
    // The two rotations lie 40 degrees apart, so the tolerance of 0.1 degrees used below cannot
    // mistake one for the other.
    const std::array<float, 9> a = rotationAboutX(10);
    const std::array<float, 9> b = rotationAboutX(-30);
    struct Case {
        const char* what;
        std::vector<SolverStep> steps;
    };
    // Each sequence first accepts A, then makes the solver prefer B. Errors of 1.2 against 0.9
    // keep A, and so do 0.25 against 0.05, five times as large but only 0.2 apart. With 2.4
    // against 1.0 binding changes to B although 2.4 is still under the threshold of 2.5. The lost
    // marker and the solution behind the camera reuse the errors 1.1 and 1.0 that kept A in the
    // first sequence, so the missed frame or the depth test alone explains the change.
    const std::vector<Case> cases = {
        {"close errors keep the remembered solution",
         {{true, 1.0f, 1.1f, true, true, 1, 'A', 'A'}, {true, 1.1f, 1.0f, true, true, 2, 'A', 'B'},
          {true, 1.2f, 0.9f, true, true, 2, 'A', 'B'}}},
        {"errors of a few tenths of a pixel count as equally good whatever their ratio",
         {{true, 0.2f, 0.3f, true, true, 1, 'A', 'A'}, {true, 0.25f, 0.05f, true, true, 2, 'A', 'B'}}},
        {"errors clearly apart follow the solver",
         {{true, 1.0f, 1.1f, true, true, 1, 'A', 'A'}, {true, 2.4f, 1.0f, true, true, 2, 'B', 'B'}}},
        {"a marker lost for a frame is taken as measured",
         {{true, 1.0f, 1.1f, true, true, 1, 'A', 'A'}, {false, 0, 0, false, false, 0, 'A', 'A'},
          {true, 1.1f, 1.0f, true, true, 2, 'B', 'B'}}},
        {"a remembered solution behind the camera is not taken",
         {{true, 1.0f, 1.1f, true, true, 1, 'A', 'A'}, {true, 1.1f, 1.0f, false, true, 2, 'B', 'B'}}},
        {"a remembered solution above the threshold is not taken",
         {{true, 1.0f, 1.1f, true, true, 1, 'A', 'A'}, {true, 2.6f, 1.5f, true, true, 2, 'B', 'B'}}},
    };
    for (const bool stable : {true, false}) {
        for (const Case& c : cases) {
            // A new figure and a new detection state drop the remembered pose and the sightings,
            // so no case starts with the memory of the one before. The new figure has index 0
            // again, which bind relies on.
            test::resetFigureWorld();
            newFigure("a");
            detection = DetectionState{};
            inputs.stablePoses = stable;
            for (std::size_t i = 0; i < c.steps.size(); ++i) {
                const SolverStep step = c.steps[i];
                trackingStep(step.seen);
                // The estimator holds references to this iteration's step and is replaced in the
                // next one, so it must not be called after the iteration ends.
                inputs.estimate = [&](int, const float*, const float*, double, const PoseTermination&, float* r,
                                      float* t, PoseSolveTrace* trace) {
                    *trace = PoseSolveTrace{};
                    // Marks the trace as holding two solutions. Binding can only find the one the
                    // solver did not choose here, as r and t carry the chosen one alone.
                    trace->coplanarSolver = true;
                    trace->chosenSolution = step.chosen;
                    const std::array<float, 9>* rotations[2] = {&a, &b};
                    const float errors[2] = {step.errorA, step.errorB};
                    const bool inFront[2] = {step.aInFront, step.bInFront};
                    for (int s = 0; s < 2; ++s) {
                        std::copy(rotations[s]->begin(), rotations[s]->end(), trace->solutions[s].rotation);
                        // The depth labels the solution, 1000 for A and 1001 for B, so the check
                        // below shows that translation and rotation were taken from the same one.
                        trace->solutions[s].translation[2] = 1000.0f + static_cast<float>(s);
                        trace->solutions[s].error = errors[s];
                        trace->solutions[s].inFront = inFront[s];
                    }
                    const PoseSolution& pick = trace->solutions[step.chosen - 1];
                    std::copy(pick.rotation, pick.rotation + 9, r);
                    std::copy(pick.translation, pick.translation + 3, t);
                    return pick.error;
                };
                const double error = bind();
                const char expected = stable ? step.stable : step.plain;
                const std::string where = std::string(c.what) + (stable ? " (stable)" : " (plain)") + " frame " +
                                          std::to_string(i);
                // Nothing is bound in an unseen frame, so the letters given for that step are not
                // compared.
                if (!step.seen) {
                    EXPECT_EQ(error, -1.0) << where;
                    continue;
                }
                ASSERT_GE(error, 0.0) << where;
                const std::array<float, 9>& want = expected == 'A' ? a : b;
                EXPECT_LT(rotationAngleDegrees(boundRotation().data(), want.data()), 0.1f) << where;
                EXPECT_EQ(figureAt(0)->markerMatrix.m[3][2], expected == 'A' ? 1000.0f : 1001.0f) << where;
                // The error returned belongs to the solution bound, not to the solver's pick: in
                // the second frame of the first case the stable run returns 1.1 for A although the
                // solver reported 1.0 for B.
                EXPECT_FLOAT_EQ(static_cast<float>(error), expected == 'A' ? step.errorA : step.errorB) << where;
            }
        }
    }
}

// Rendered frames of a marker about 45 pixels wide turning slowly through face-on, through the real
// tracking step: the frame-by-frame choice flips to the mirror pose in some frames, the stable choice
// in none, and without it binding gives exactly what the solver chose.
TEST_F(BindingStability, AMarkerTurningThroughFaceOnNeverFlips) {
    cv::Mat grey(64, 64, CV_8UC1, cv::Scalar(0));
    // A white square inside a black border, with two black blocks of different size. No quarter
    // turn maps the pattern onto itself, so its orientation can be told.
    cv::rectangle(grey, cv::Rect(16, 16, 32, 32), cv::Scalar(255), cv::FILLED);
    cv::rectangle(grey, cv::Rect(16, 16, 12, 12), cv::Scalar(0), cv::FILLED);
    cv::rectangle(grey, cv::Rect(36, 36, 12, 6), cv::Scalar(0), cv::FILLED);
    cv::Mat picture;
    cv::cvtColor(grey, picture, cv::COLOR_GRAY2BGR);
    MarkerRegistry registry;
    registry.entries.push_back(makeMarkerTemplate(picture));
    registry.entries[0].vertices = {{{-50, 50, 0}, {-50, -50, 0}, {50, -50, 0}, {50, 50, 0}}};
    // The real solver, with the trace passed on: the stable choice needs both solutions from it.
    inputs.estimate = [](int n, const float* object, const float* image, double f, const PoseTermination& criteria,
                         float* r, float* t, PoseSolveTrace* trace) {
        return estimatePose(n, object, image, f, criteria, r, t, trace);
    };
    // The frames are rendered once and used by both runs, so the choice is all that differs
    // between them. Each frame has its own fixed seed, which makes the noise vary along the
    // sequence but repeat from run to run.
    std::vector<scenegen::SceneFrame> frames;
    for (int f = 0; f < 40; ++f) {
        scenegen::SceneSpec spec;
        spec.effects.blurSigma = 0.5;
        spec.effects.noiseSigma = 3.0;
        spec.effects.seed = static_cast<std::uint32_t>(f + 1);
        scenegen::SceneMarker marker;
        marker.picture = picture;
        // The angle goes from -40 to 40 degrees in 39 steps of about 2.05 degrees. No frame is
        // exactly face-on: frames 19 and 20 lie at about -1.03 and 1.03 degrees, where the mirror
        // solutions are hardest to tell apart.
        marker.pose = scenegen::poseFromAngles(-40.0 + 80.0 * f / 39.0, 8.0, 30.0, 0.0, 0.0, 2200.0);
        spec.markers.push_back(marker);
        frames.push_back(scenegen::renderScene(spec));
    }
    int flips[2] = {0, 0};
    for (const bool stable : {true, false}) {
        test::resetFigureWorld();
        newFigure("a");
        detection = DetectionState{};
        inputs.stablePoses = stable;
        DetectionOptions options;
        // The tracker has a switch of its own, and it must agree with the one in the binding
        // inputs.
        options.stablePoses = stable;
        for (std::size_t f = 0; f < frames.size(); ++f) {
            // Tracking has to come before bind, which reads the table filled here. One detection
            // per frame is required because the corner check below uses entry 0.
            trackMarkers(detection, registry, frames[f].workImage, options);
            ASSERT_EQ(detection.detectionTable.size(), 1u) << f;
            ASSERT_GE(bind(), 0.0) << f;
            const std::array<float, 9> bound = boundRotation();
            const float off = rotationAngleDegrees(bound.data(), frames[f].truth[0].pose.rotation.data());
            // More than 20 degrees from the rendered rotation counts as a flip. Slot 0 counts the
            // stable run, slot 1 the plain one.
            flips[stable ? 0 : 1] += off > 20.0f ? 1 : 0;
            if (!stable) {
                // Exactly the solver's own choice on the tracked corners.
                float image[8], object[12], rotation[9], translation[3];
                for (std::size_t k = 0; k < 4; ++k) {
                    // The same centring on (320, 240) that binding applies. The comparison below
                    // is exact, so points, focal length and criteria must all equal what binding
                    // passes.
                    image[2 * k] = detection.detectionTable[0].corners[k].x - 320.0f;
                    image[2 * k + 1] = detection.detectionTable[0].corners[k].y - 240.0f;
                    object[3 * k] = registry.entries[0].vertices[k].x;
                    object[3 * k + 1] = registry.entries[0].vertices[k].y;
                    object[3 * k + 2] = registry.entries[0].vertices[k].z;
                }
                estimatePose(4, object, image, 1000.0, bindingCriteria, rotation, translation);
                for (int e = 0; e < 9; ++e) {
                    EXPECT_EQ(bound[static_cast<std::size_t>(e)], rotation[e]) << f;
                }
            }
        }
    }
    // Without a flip in the plain run, the zero expected of the stable run would prove nothing.
    EXPECT_GT(flips[1], 0) << "the sequence must make the frame-by-frame choice flip";
    EXPECT_EQ(flips[0], 0);
}

// A marker held still, then turned 30 degrees at once: binding follows the turn in its first frame.
TEST_F(BindingStability, ASuddenRealTurnIsFollowedAtOnce) {
    // Must list the vertices in the order trackingStep stores them, since the corners projected
    // from this model are matched to those by index.
    const float model[12] = {-50, 50, 0, -50, -50, 0, 50, -50, 0, 50, 50, 0};
    inputs.estimate = [](int n, const float* object, const float* image, double f, const PoseTermination& criteria,
                         float* r, float* t, PoseSolveTrace* trace) {
        return estimatePose(n, object, image, f, criteria, r, t, trace);
    };
    inputs.stablePoses = true;
    cv::RNG rng(7);
    for (int f = 0; f < 10; ++f) {
        // Frames 0 to 5 stand at -15 degrees about y, frames 6 to 9 at 15. The marker is seen in
        // every frame, so the old pose is still remembered when the turn comes.
        const std::array<float, 9> truth = rotationXY(20.0, f < 6 ? -15.0 : 15.0);
        const float t[3] = {0.0f, 0.0f, 1300.0f};
        std::array<cv::Point2f, 4> c{};
        for (int k = 0; k < 4; ++k) {
            const float* m = model + 3 * k;
            float p[3];
            for (int i = 0; i < 3; ++i) {
                // Camera coordinates are R * m + t. The projection then scales x and y by 1000 /
                // depth, so a vertex 50 units off the axis at depth 1300 lands about 38.5 pixels
                // from the centre.
                p[i] = truth[static_cast<std::size_t>(3 * i)] * m[0] +
                       truth[static_cast<std::size_t>(3 * i + 1)] * m[1] +
                       truth[static_cast<std::size_t>(3 * i + 2)] * m[2] + t[i];
            }
            c[static_cast<std::size_t>(k)] = {1000.0f * p[0] / p[2] + static_cast<float>(rng.gaussian(0.1)),
                                              1000.0f * p[1] / p[2] + static_cast<float>(rng.gaussian(0.2))};
        }
        trackingStep(true, c);
        ASSERT_GE(bind(), 0.0) << f;
        // Frame 6 is held to the same limit as the rest, so staying near the remembered pose, or
        // averaging it with the new one, would fail here.
        EXPECT_LT(rotationAngleDegrees(boundRotation().data(), truth.data()), 3.0f) << "frame " << f;
    }
}

} // namespace
} // namespace tessivo

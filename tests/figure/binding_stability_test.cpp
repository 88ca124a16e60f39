// Binding's choice between the two mirror solutions of a planar marker: with stablePoses the one
// nearer the pose accepted while the marker stayed in view, without it the solver's own choice.
#include "figure/binding.h"
#include "figure/figure_list.h"

#include "tests/figure/figure_test_support.h"
#include "tracking/pose_choice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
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
            r[static_cast<std::size_t>(3 * row + column)] = m.m[column][row];
        }
    }
    return r;
}

class BindingStability : public ::testing::Test {
protected:
    void SetUp() override {
        test::resetFigureWorld();
        ASSERT_EQ(newFigure("a"), 0);
        inputs.detection = &detection;
        inputs.registeredMarkers = 1;
        inputs.poseErrorThreshold = 2.5;
        inputs.focalLength = 1000.0f;
        inputs.viewportWidth = 640.0f;
        inputs.viewportHeight = 480.0f;
    }
    void TearDown() override { test::resetFigureWorld(); }

    // One tracking step: marker 0 seen at the given centred corners, or not seen.
    void trackingStep(bool seen, const std::array<cv::Point2f, 4>& centred = {}) {
        detection.detectionTable.clear();
        detection.hasDetectionTable = true;
        detection.markerHistory[0].score = seen ? 0.9 : -1.0;
        if (seen) {
            MarkerDetection record;
            record.markerIndex = 0;
            record.score = 0.9;
            const float half = 50.0f;
            record.vertices = {{{-half, half, 0}, {-half, -half, 0}, {half, -half, 0}, {half, half, 0}}};
            for (std::size_t k = 0; k < 4; ++k) {
                // Binding subtracts half the viewport; corners are stored in work-image pixels.
                record.corners[k].x = centred[k].x + 320.0f;
                record.corners[k].y = centred[k].y + 240.0f;
            }
            detection.detectionTable.push_back(record);
        }
        detection.detectionCount = static_cast<int>(detection.detectionTable.size());
        noteSightings(detection, 1);
    }

    double bind() {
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
    float errorA, errorB;
    bool aInFront, bInFront;
    int chosen; // 1: A, 2: B
    // Expected bound rotation: 'A', 'B' or '-' (nothing bound).
    char stable, plain;
};

TEST_F(BindingStability, ChoosesTheRememberedSolutionOnlyWhileItIsAsGoodAndTheMarkerStayedInView) {
    const std::array<float, 9> a = rotationAboutX(10);
    const std::array<float, 9> b = rotationAboutX(-30);
    struct Case {
        const char* what;
        std::vector<SolverStep> steps;
    };
    const std::vector<Case> cases = {
        {"close errors keep the remembered solution",
         {{true, 1.0f, 1.1f, true, true, 1, 'A', 'A'}, {true, 1.1f, 1.0f, true, true, 2, 'A', 'B'},
          {true, 1.2f, 0.9f, true, true, 2, 'A', 'B'}}},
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
            test::resetFigureWorld();
            newFigure("a");
            detection = DetectionState{};
            inputs.stablePoses = stable;
            for (std::size_t i = 0; i < c.steps.size(); ++i) {
                const SolverStep step = c.steps[i];
                trackingStep(step.seen);
                inputs.estimate = [&](int, const float*, const float*, double, const PoseTermination&, float* r,
                                      float* t, PoseSolveTrace* trace) {
                    *trace = PoseSolveTrace{};
                    trace->coplanarSolver = true;
                    trace->chosenSolution = step.chosen;
                    const std::array<float, 9>* rotations[2] = {&a, &b};
                    const float errors[2] = {step.errorA, step.errorB};
                    const bool inFront[2] = {step.aInFront, step.bInFront};
                    for (int s = 0; s < 2; ++s) {
                        std::copy(rotations[s]->begin(), rotations[s]->end(), trace->solutions[s].rotation);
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
                if (!step.seen) {
                    EXPECT_EQ(error, -1.0) << where;
                    continue;
                }
                ASSERT_GE(error, 0.0) << where;
                const std::array<float, 9>& want = expected == 'A' ? a : b;
                EXPECT_LT(rotationAngleDegrees(boundRotation().data(), want.data()), 0.1f) << where;
                EXPECT_EQ(figureAt(0)->markerMatrix.m[3][2], expected == 'A' ? 1000.0f : 1001.0f) << where;
                EXPECT_FLOAT_EQ(static_cast<float>(error), expected == 'A' ? step.errorA : step.errorB) << where;
            }
        }
    }
}

// Corners of a 100-unit square 2500 units away (about 40 pixels wide) turning slowly through
// face-on, with a little noise: the frame-by-frame choice flips to the mirror pose in some frames,
// the stable choice in none, and without it binding gives exactly what the solver chose.
TEST_F(BindingStability, ASmallMarkerTurningThroughFaceOnNeverFlips) {
    const float model[12] = {-50, 50, 0, -50, -50, 0, 50, -50, 0, 50, 50, 0};
    const int frames = 40;
    std::vector<std::array<cv::Point2f, 4>> corners;
    std::vector<std::array<float, 9>> truths;
    cv::RNG rng(12345);
    for (int f = 0; f < frames; ++f) {
        const std::array<float, 9> r = rotationXY(-14.0 + 28.0 * f / (frames - 1), 4.0);
        const float t[3] = {30.0f, -20.0f, 2500.0f};
        std::array<cv::Point2f, 4> c{};
        for (int k = 0; k < 4; ++k) {
            const float* m = model + 3 * k;
            float p[3];
            for (int i = 0; i < 3; ++i) {
                p[i] = r[static_cast<std::size_t>(3 * i)] * m[0] + r[static_cast<std::size_t>(3 * i + 1)] * m[1] +
                       r[static_cast<std::size_t>(3 * i + 2)] * m[2] + t[i];
            }
            c[static_cast<std::size_t>(k)] = {1000.0f * p[0] / p[2] + static_cast<float>(rng.gaussian(0.3)),
                                              1000.0f * p[1] / p[2] + static_cast<float>(rng.gaussian(0.3))};
        }
        corners.push_back(c);
        truths.push_back(r);
    }
    inputs.estimate = [](int n, const float* object, const float* image, double f, const PoseTermination& criteria,
                         float* r, float* t, PoseSolveTrace* trace) {
        return estimatePose(n, object, image, f, criteria, r, t, trace);
    };
    int flips[2] = {0, 0};
    for (const bool stable : {true, false}) {
        test::resetFigureWorld();
        newFigure("a");
        detection = DetectionState{};
        inputs.stablePoses = stable;
        for (int f = 0; f < frames; ++f) {
            trackingStep(true, corners[static_cast<std::size_t>(f)]);
            ASSERT_GE(bind(), 0.0) << f;
            const std::array<float, 9> bound = boundRotation();
            const float off = rotationAngleDegrees(bound.data(), truths[static_cast<std::size_t>(f)].data());
            flips[stable ? 0 : 1] += off > 20.0f ? 1 : 0;
            if (std::getenv("DBG")) { PoseSolveTrace tr; float im[8], rr[9], tt[3];
                for (int k = 0; k < 4; ++k) { im[2*k] = std::trunc(corners[f][k].x + 320.0f) - 320.0f; im[2*k+1] = std::trunc(corners[f][k].y + 240.0f) - 240.0f; }
                estimatePose(4, model, im, 1000.0, bindingCriteria, rr, tt, &tr);
                std::printf("%d f=%d off=%.1f e1=%.3f e2=%.3f a1=%.1f a2=%.1f chosen=%d\n", stable, f, off, tr.solutions[0].error, tr.solutions[1].error,
                  rotationAngleDegrees(tr.solutions[0].rotation, truths[f].data()), rotationAngleDegrees(tr.solutions[1].rotation, truths[f].data()), tr.chosenSolution); }
            if (f == 0) {
                ASSERT_LT(off, 20.0f) << "the first sighting must start on the true pose for this sequence";
            }
            if (!stable) {
                // Exactly the solver's own choice.
                float image[8], rotation[9], translation[3];
                for (int k = 0; k < 4; ++k) {
                    image[2 * k] = corners[static_cast<std::size_t>(f)][static_cast<std::size_t>(k)].x;
                    image[2 * k + 1] = corners[static_cast<std::size_t>(f)][static_cast<std::size_t>(k)].y;
                }
                estimatePose(4, model, image, 1000.0, bindingCriteria, rotation, translation);
                for (int e = 0; e < 9; ++e) {
                    EXPECT_EQ(bound[static_cast<std::size_t>(e)], rotation[e]) << f;
                }
            }
        }
    }
    EXPECT_GT(flips[1], 0) << "the sequence must make the frame-by-frame choice flip";
    EXPECT_EQ(flips[0], 0);
}

} // namespace
} // namespace tessivo

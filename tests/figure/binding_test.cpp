/*
 * Checks what binding a figure to markers passes to the pose estimator and what it does with the
 * answer. The fixture's tests fill a detection table by hand and call bindFigureWith with a
 * scripted estimator, so the choice of detections and the accept, hold or reject rule can be
 * tested without a solver. Results are read from the figure's markerMatrix and lastPoseError and
 * from the global drawList, so the figure world is reset around each test. The last test instead
 * goes through bindFigure, with the global tracking context and camera model.
 */
#include "figure/binding.h"
#include "figure/camera_model.h"
#include "figure/figure_list.h"

#include "tests/figure/figure_test_support.h"
#include "tracking/tracking_context.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace tessivo {
namespace {

// One call of the pose estimator as binding made it.
struct EstimatorCall {
    // Three floats per object point and two per image point. They are copied during the call, as
    // the estimator receives only bare pointers.
    std::vector<float> objectPoints;
    std::vector<float> imagePoints;
    double focalLength = 0;
    PoseTermination criteria;
};

// Binding inputs with a scripted estimator: each call returns the next error of `errors` and the
// rotation 1 ... 9, translation 10, 11, 12.
class Binding : public ::testing::Test {
protected:
    void SetUp() override {
        test::resetFigureWorld();
        ASSERT_EQ(newFigure("a"), 0);
        detection.hasDetectionTable = true;
        inputs.detection = &detection;
        // Valid marker indices are 0 to 2; 3 is the first one out of range.
        inputs.registeredMarkers = 3;
        inputs.poseErrorThreshold = 2.5;
        inputs.camera = defaultPictureCamera(640, 480);
        inputs.estimate = [this](int n, const float* object, const float* image, double focal,
                                 const PoseTermination& criteria, float* rotation, float* translation,
                                 PoseSolveTrace*) {
            calls.push_back({std::vector<float>(object, object + 3 * n),
                             std::vector<float>(image, image + 2 * n), focal, criteria});
            for (int i = 0; i < 9; ++i) {
                rotation[i] = static_cast<float>(i + 1);
            }
            for (int i = 0; i < 3; ++i) {
                translation[i] = static_cast<float>(10 + i);
            }
            // An empty queue yields 1.0, which is under the threshold of 2.5, so tests that queue
            // nothing get an accepted pose.
            const float error = errors.empty() ? 1.0f : errors.front();
            if (!errors.empty()) {
                errors.erase(errors.begin());
            }
            return error;
        };
    }
    void TearDown() override { test::resetFigureWorld(); }

    // Appends a detection of marker whose corners start at (x, y), vertices z = vertexZ.
    void detect(int marker, double score, int x, int y, float vertexZ = 0) {
        MarkerDetection record;
        record.markerIndex = marker;
        record.score = score;
        for (int k = 0; k < 4; ++k) {
            // Every corner and vertex differs, so a swapped or shifted point shows up. For (330,
            // 250) corner 3 is (333, 280), and its vertex is (3, -3, vertexZ).
            record.corners[k] = cv::Point(x + k, y + 10 * k);
            record.vertices[k] = {static_cast<float>(k), static_cast<float>(-k), vertexZ};
        }
        detection.detectionTable.push_back(record);
        // The count has to follow the table; tests that clear the table by hand before they call
        // detect get it right again here.
        detection.detectionCount = static_cast<int>(detection.detectionTable.size());
    }

    double bind(std::vector<std::int32_t> markers) { return bindFigureWith(0, markers, inputs); }

    DetectionState detection;
    BindingInputs inputs;
    std::vector<float> errors;
    std::vector<EstimatorCall> calls;
};

TEST_F(Binding, FailuresReturnMinusOneWithoutEstimating) {
    // Marker 0 is visible throughout, so a case that names it fails for its bad figure or marker
    // index and not for want of a detection. One bad index rejects the whole call, even beside a
    // visible marker.
    detect(0, 0.9, 100, 100);
    struct Case {
        const char* what;
        std::int32_t figure;
        std::vector<std::int32_t> markers;
    };
    const Case cases[] = {
        {"no marker", 0, {}},
        {"figure index = number of figures", 1, {0}},
        {"negative figure", -1, {0}},
        {"marker index = registered count, another visible", 0, {0, 3}},
        {"negative marker", 0, {-1, 0}},
        {"named marker not seen", 0, {1}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(bindFigureWith(c.figure, c.markers, inputs), -1.0) << c.what;
    }
    EXPECT_TRUE(calls.empty());
    // A failed call must not list the figure either, or it would be drawn with an old pose.
    EXPECT_TRUE(drawList.empty());
    detection.hasDetectionTable = false; // a call outside main: nothing is detected
    EXPECT_EQ(bind({0}), -1.0);
    EXPECT_TRUE(calls.empty());
}

TEST_F(Binding, PicksTheHighestScoreAndTheEarliestOfEqualScores) {
    struct Case {
        double firstScore, secondScore;
        int expectedX; // x of corner 0 of the detection used
    };
    const Case cases[] = {{0.8, 0.9, 200}, {0.9, 0.8, 100}, {0.9, 0.9, 100}};
    for (const Case& c : cases) {
        detection.detectionTable.clear();
        calls.clear();
        // It has the highest score and comes first in the table, so a search that ignored the
        // marker index would take it.
        detect(1, 0.95, 50, 50); // another marker
        detect(0, c.firstScore, 100, 100);
        detect(0, c.secondScore, 200, 200);
        bind({0});
        ASSERT_EQ(calls.size(), 1u);
        // Corner 0 identifies the detection used: x = 100 becomes -220 after centring and x = 200
        // becomes -120.
        EXPECT_FLOAT_EQ(calls[0].imagePoints[0], static_cast<float>(c.expectedX) - 320.0f) << c.firstScore;
    }
}

TEST_F(Binding, PassesCentredImagePointsVerticesFocalLengthAndCriteria) {
    detect(0, 0.9, 330, 250, 7.0f);
    detect(2, 0.7, 0, 0, 9.0f);
    bind({2, 0, 2}); // argument order, a marker named twice counts twice
    ASSERT_EQ(calls.size(), 1u);
    const EstimatorCall& call = calls[0];
    // Three names with four corners each give 12 points, hence 24 image and 36 object floats.
    // Image floats 0 to 7 belong to marker 2, 8 to 15 to marker 0, and 16 to 23 to marker 2 again.
    ASSERT_EQ(call.imagePoints.size(), 24u);
    ASSERT_EQ(call.objectPoints.size(), 36u);
    EXPECT_FLOAT_EQ(call.imagePoints[0], -320.0f);
    EXPECT_FLOAT_EQ(call.imagePoints[1], -240.0f);
    EXPECT_FLOAT_EQ(call.imagePoints[8], 10.0f); // (330, 250) - (320, 240)
    EXPECT_FLOAT_EQ(call.imagePoints[9], 10.0f);
    EXPECT_FLOAT_EQ(call.imagePoints[8 + 6], 13.0f); // corner 3 of that detection: (333, 280)
    EXPECT_FLOAT_EQ(call.imagePoints[8 + 7], 40.0f);
    EXPECT_FLOAT_EQ(call.objectPoints[2], 9.0f);
    EXPECT_FLOAT_EQ(call.objectPoints[12 + 2], 7.0f);
    // Object floats of the second marker start at 12, and its vertex 3 starts 9 further on, with x
    // = 3.
    EXPECT_FLOAT_EQ(call.objectPoints[12 + 3 * 3], 3.0f);
    EXPECT_FLOAT_EQ(call.objectPoints[24 + 2], 9.0f);
    EXPECT_EQ(std::vector<float>(call.imagePoints.begin(), call.imagePoints.begin() + 8),
              std::vector<float>(call.imagePoints.begin() + 16, call.imagePoints.end()));
    EXPECT_EQ(call.focalLength, 1000.0);
    EXPECT_EQ(call.criteria.type, 3);
    EXPECT_EQ(call.criteria.passLimit, 150);
    EXPECT_EQ(call.criteria.epsilon, 0.00001);
}

TEST_F(Binding, SeveralMarkersTakeTheCornersMeasuredInThisFrame) {
    // Both markers steadied: their accepted corners (100.., 300..) are older than the measured ones.
    detect(0, 0.9, 100, 100);
    detect(1, 0.9, 300, 100);
    for (MarkerDetection& record : detection.detectionTable) {
        record.steadied = true;
        // The measured corners are a copy moved by a fixed offset, so the offset found in the
        // image points tells which of the two sets was used.
        record.measuredCorners = record.corners;
        for (cv::Point2f& corner : record.measuredCorners) {
            corner += cv::Point2f(3.5f, -2.25f);
        }
    }
    struct Case {
        const char* what;
        std::vector<std::int32_t> markers;
        float shiftX, shiftY; // of the points handed over against the accepted corners
    };
    // What counts is the number of different markers: {0, 0} sends eight points but keeps the
    // steadied corners. Corners from several markers must belong to the same moment, or one pose
    // could not fit them all.
    const Case cases[] = {
        {"one marker keeps its steadied corners", {0}, 0.0f, 0.0f},
        {"one marker named twice keeps them too", {0, 0}, 0.0f, 0.0f},
        {"two markers take the measured corners", {0, 1}, 3.5f, -2.25f},
    };
    for (const Case& c : cases) {
        calls.clear();
        bind(c.markers);
        ASSERT_EQ(calls.size(), 1u) << c.what;
        const std::vector<float>& image = calls[0].imagePoints;
        for (std::size_t p = 0; p < image.size() / 2; ++p) {
            // Points come in groups of four per name: point 5 is corner 1 of the second marker
            // named.
            const MarkerDetection& record = detection.detectionTable[c.markers[p / 4] == 0 ? 0 : 1];
            EXPECT_FLOAT_EQ(image[2 * p], record.corners[p % 4].x + c.shiftX - 320.0f) << c.what << " point " << p;
            EXPECT_FLOAT_EQ(image[2 * p + 1], record.corners[p % 4].y + c.shiftY - 240.0f) << c.what << " point " << p;
        }
    }
}

TEST_F(Binding, AcceptedPoseBecomesTheTransposedRotationWithTranslationRow) {
    detect(0, 0.9, 100, 100);
    EXPECT_EQ(bind({0}), 1.0);
    const Mat4& m = figureAt(0)->markerMatrix;
    // The estimator wrote the rows 1 2 3, 4 5 6 and 7 8 9. They become the columns here, and the
    // translation fills the last row.
    const float expected[4][4] = {{1, 4, 7, 0}, {2, 5, 8, 0}, {3, 6, 9, 0}, {10, 11, 12, 1}};
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            EXPECT_EQ(m.m[r][c], expected[r][c]) << r << c;
        }
    }
    EXPECT_EQ(figureAt(0)->lastPoseError, 1.0);
}

// One frame of a binding sequence: the estimate (or none: the marker is out of view) and what the
// call returns, whether the figure is listed, and its lastPoseError after the call.
struct FrameStep {
    bool seen;
    // Not used in a step where the marker is out of view, because the estimator is not called.
    float estimate;
    // For a held frame this is the error from before the call, while lastPoseError already takes
    // the new one.
    double returned;
    bool listed;
    double lastAfter;
};

TEST_F(Binding, AcceptHoldOneFrameThenReject) {
    struct Sequence {
        const char* what;
        std::vector<FrameStep> steps;
    };
    // Holding depends on lastPoseError alone. After an accepted 1.0, an estimate of 3.0 returns
    // the old 1.0 but stores 3.0; the next 3.0 then finds no accepted error and is rejected. An
    // unseen frame stores nothing, so the hold is still available after it. The threshold itself
    // is outside the accepted range, while 0.0 is inside.
    const Sequence sequences[] = {
        {"accept, hold, reject",
         {{true, 1.0f, 1.0, true, 1.0}, {true, 3.0f, 1.0, true, 3.0}, {true, 3.0f, -1.0, false, 3.0}}},
        {"out of view keeps lastPoseError and the held frame",
         {{true, 1.0f, 1.0, true, 1.0}, {false, 0, -1.0, false, 1.0}, {true, 3.0f, 1.0, true, 3.0}}},
        {"exactly the threshold is rejected", {{true, 2.5f, -1.0, false, 2.5}}},
        {"a failed first estimate", {{true, -1.0f, -1.0, false, -1.0}}},
        {"a failed estimate after an accepted one is held",
         {{true, 0.5f, 0.5, true, 0.5}, {true, -1.0f, 0.5, true, -1.0}}},
        {"accept after a rejection", {{true, 3.0f, -1.0, false, 3.0}, {true, 0.0f, 0.0, true, 0.0}}},
    };
    for (const Sequence& sequence : sequences) {
        // Each sequence needs a figure without history, otherwise the last error of the one before
        // could allow a hold in its first frame.
        test::resetFigureWorld();
        newFigure("a");
        for (std::size_t i = 0; i < sequence.steps.size(); ++i) {
            const FrameStep& step = sequence.steps[i];
            detection.detectionTable.clear();
            detection.detectionCount = 0;
            if (step.seen) {
                detect(0, 0.9, 100, 100);
            }
            // Assigned, not appended: an unseen step leaves its estimate in the queue, and it must
            // not reach the next step.
            errors = {step.estimate};
            clearDrawList();
            EXPECT_EQ(bind({0}), step.returned) << sequence.what << " frame " << i;
            EXPECT_EQ(drawList.size(), step.listed ? 1u : 0u) << sequence.what << " frame " << i;
            EXPECT_EQ(figureAt(0)->lastPoseError, step.lastAfter) << sequence.what << " frame " << i;
        }
    }
}

TEST_F(Binding, NaNIsNotAcceptedAndHoldsNothingAfterwards) {
    detect(0, 0.9, 100, 100);
    errors = {std::numeric_limits<float>::quiet_NaN(), 3.0f};
    // Comparisons with NaN are false, so it passes neither as an accepted error now nor as the
    // previous one in the second call, where 3.0 would otherwise be held.
    EXPECT_EQ(bind({0}), -1.0);
    EXPECT_TRUE(std::isnan(figureAt(0)->lastPoseError));
    EXPECT_EQ(bind({0}), -1.0);
    EXPECT_TRUE(drawList.empty());
    EXPECT_EQ(figureAt(0)->markerMatrix.m[3][0], 0.0f); // never accepted: still the identity
}

TEST_F(Binding, HeldFrameKeepsTheAcceptedPose) {
    detect(0, 0.9, 100, 100);
    errors = {1.0f, 3.0f};
    bind({0});
    const Mat4 accepted = figureAt(0)->markerMatrix;
    // This estimator writes a clearly different pose with an error over the threshold, so any use
    // of its output in the held frame would change the matrix.
    inputs.estimate = [](int, const float*, const float*, double, const PoseTermination&, float* r,
                         float* t, PoseSolveTrace*) {
        for (int i = 0; i < 9; ++i) {
            r[i] = 0;
        }
        t[0] = t[1] = t[2] = 99;
        return 3.0f;
    };
    EXPECT_EQ(bind({0}), 1.0);
    EXPECT_EQ(figureAt(0)->markerMatrix.m[3][0], accepted.m[3][0]);
    EXPECT_EQ(figureAt(0)->markerMatrix.m[0][0], accepted.m[0][0]);
}

TEST_F(Binding, BoundTwiceInAFrameIsListedTwice) {
    ASSERT_EQ(newFigure("b"), 1);
    detect(0, 0.9, 100, 100);
    bind({0});
    bindFigureWith(1, std::vector<std::int32_t>{0}, inputs);
    bind({0});
    // The list keeps one entry per successful call, in call order, and does not merge repeats.
    EXPECT_EQ(drawList, (std::vector<std::int32_t>{0, 1, 0}));
}

TEST(BindingWithTracking, AFaceOnSquareIsAcceptedAtItsDistance) {
    // This test uses the global state without the fixture, so it resets the figure world itself at
    // both ends.
    test::resetFigureWorld();
    TrackingContext& context = trackingContext();
    // One registered entry makes marker 0 a valid index; bindFigure takes no inputs and relies on
    // the globals set here.
    context.registry.entries.resize(1);
    cameraModel = defaultPictureCamera(640, 480);
    // A square of side 80 at distance 500 with focal length 1000 spans 160 pixels.
    const float vertices[4][2] = {{-40, -40}, {40, -40}, {40, 40}, {-40, 40}};
    MarkerDetection record;
    record.markerIndex = 0;
    record.score = 0.9;
    for (int k = 0; k < 4; ++k) {
        record.vertices[k] = {vertices[k][0], vertices[k][1], 0.0f};
        // Focal length over distance is 1000 / 500 = 2 pixels per unit, so vertex (-40, -40) lands
        // on (240, 160). These are whole pixels, so rounding adds no error.
        record.corners[k] =
            cv::Point(320 + static_cast<int>(vertices[k][0] * 2), 240 + static_cast<int>(vertices[k][1] * 2));
    }
    context.detection.detectionTable = {record};
    context.detection.detectionCount = 1;
    context.detection.hasDetectionTable = true;
    newFigure("a");
    const std::int32_t markers[] = {0};
    const double error = bindFigure(0, markers);
    EXPECT_GE(error, 0.0);
    EXPECT_LT(error, 0.5);
    // The depth shows that the real solver ran: the scripted one would give 12.
    EXPECT_NEAR(origin(*figureAt(0)).z, 500.0f, 1.0f);
    EXPECT_EQ(drawList, std::vector<std::int32_t>{0});
    test::resetFigureWorld();
}

} // namespace
} // namespace tessivo

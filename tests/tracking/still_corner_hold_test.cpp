// The still-corner hold that stablePoses adds to steadying: the accepted corners are kept only while
// every corner stays within stillCornerRadius of them, on top of the 20-pixel rule.
#include "tracking/detection_options.h"
#include "tracking/marker_identification.h"

#include <gtest/gtest.h>

#include <vector>

namespace tessivo {
namespace {

MarkerDetection squareAt(float x, float y) {
    MarkerDetection d;
    d.markerIndex = 0;
    d.score = 0.9;
    d.corners = {cv::Point2f(x, y), cv::Point2f(x, y + 50), cv::Point2f(x + 50, y + 50), cv::Point2f(x + 50, y)};
    return d;
}

TEST(StillCornerHold, KeepsNoiseTakesRealMotionAndFallsBackToTheTwentyPixelRule) {
    struct Step {
        const char* what;
        float dx, dy; // movement of corner 0 from where the first frame put it
        float expectedX; // corner 0's x after steadying
    };
    const float r = stillCornerRadius;
    const std::vector<Step> steps = {
        {"noise within the radius is held", 0.6f * r, -0.6f * r, 100.0f},
        {"exactly the radius is held", r, 0.0f, 100.0f},
        {"a corner beyond the radius is taken", 1.5f * r, 0.0f, 100.0f + 1.5f * r},
        {"held again around the new place", 1.5f * r + 0.5f * r, 0.0f, 100.0f + 1.5f * r},
    };
    std::array<MarkerHistoryEntry, maxMarkers> history{};
    std::vector<MarkerDetection> frame = {squareAt(100, 100)};
    steadyDetections(frame, 1, history, r);
    for (const Step& step : steps) {
        MarkerDetection moved = squareAt(100, 100);
        moved.corners[0] += cv::Point2f(step.dx, step.dy);
        frame = {moved};
        steadyDetections(frame, 1, history, r);
        EXPECT_FLOAT_EQ(frame[0].corners[0].x, step.expectedX) << step.what;
        EXPECT_FLOAT_EQ(history[0].corners[0].x, step.expectedX) << step.what;
    }

    // Without the radius (stablePoses false) the same 1.5-radius move is held by the 20-pixel rule.
    std::array<MarkerHistoryEntry, maxMarkers> specified{};
    frame = {squareAt(100, 100)};
    steadyDetections(frame, 1, specified);
    MarkerDetection moved = squareAt(100, 100);
    moved.corners[0].x += 1.5f * r;
    frame = {moved};
    steadyDetections(frame, 1, specified);
    EXPECT_FLOAT_EQ(frame[0].corners[0].x, 100.0f);
}

TEST(StillCornerHold, SightingsRestartWhereSteadyingTakesASightingAsMeasured) {
    DetectionState state;
    const bool seen[] = {true, true, false, true, true};
    const std::uint64_t expectedSince[] = {1, 1, 0, 4, 4};
    for (std::size_t step = 0; step < std::size(seen); ++step) {
        std::vector<MarkerDetection> frame;
        if (seen[step]) {
            frame.push_back(squareAt(100, 100));
        }
        steadyDetections(frame, 1, state.markerHistory, stillCornerRadius);
        noteSightings(state, 1);
        EXPECT_EQ(state.trackingStep, step + 1);
        EXPECT_EQ(state.seenSinceStep[0], expectedSince[step]) << "step " << step + 1;
    }
}

} // namespace
} // namespace tessivo

/*
 * Follows marker identification from single scores up to the published table. Correlation scores
 * are compared with OpenCV, then bestMatch is given hand-made grey patches whose scores are known
 * exactly, so that its limit and its order on ties can be tested. detectMarkers runs on rendered
 * frames with known corners. The steadying tests feed made-up records to steadyDetections, which
 * holds a marker's accepted corners in a history passed from frame to frame, so the order of the
 * calls matters there. The last test joins these steps through trackMarkers and a DetectionState.
 */
#include "tracking/marker_identification.h"

#include "tracking_test_support.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

namespace tessivo {
namespace {

using namespace testing_support;

// The independent measure for matchScore. With picture and template of equal size there is one
// possible position, so the result is a single float. The method subtracts the means, which makes
// it a correlation between -1 and 1.
double referenceScore(const cv::Mat& pattern, const cv::Mat& patch) {
    cv::Mat a, b, result;
    cv::cvtColor(pattern, a, cv::COLOR_BGR2GRAY);
    cv::cvtColor(patch, b, cv::COLOR_BGR2GRAY);
    cv::matchTemplate(b, a, result, cv::TM_CCOEFF_NORMED);
    return result.at<float>(0, 0);
}

TEST(MatchScore, EqualsNormedCorrelationOfOpenCv) {
    // A fixed seed gives the same random pictures on each run.
    cv::RNG rng(5);
    cv::Mat random1(64, 64, CV_8UC3), random2(64, 64, CV_8UC3);
    rng.fill(random1, cv::RNG::UNIFORM, 0, 256);
    rng.fill(random2, cv::RNG::UNIFORM, 0, 256);
    const cv::Mat marker = scenegen::makeTestMarkerPicture(4);
    cv::Mat markerTurned, markerBlurred, markerDim, mixed;
    cv::rotate(marker, markerTurned, cv::ROTATE_90_CLOCKWISE);
    cv::GaussianBlur(marker, markerBlurred, cv::Size(0, 0), 2.0);
    // Scaling by 0.4 and adding 60 lowers the contrast and shifts the brightness. Correlation
    // ignores such a linear change, so apart from rounding this pair should still score close to
    // 1.
    marker.convertTo(markerDim, -1, 0.4, 60);
    cv::addWeighted(marker, 0.5, random1, 0.5, 0, mixed);
    const cv::Mat others = scenegen::makeTestMarkerPicture(9);
    const std::pair<cv::Mat, cv::Mat> pairs[] = {
        {random1, random2}, {marker, markerTurned}, {marker, markerBlurred}, {marker, markerDim},
        {marker, mixed},    {marker, others},       {marker, marker},        {others, random1},
    };
    for (const auto& [pattern, patch] : pairs) {
        // The reference is a 32-bit float, so agreement is asked to 1e-5 and not exactly.
        EXPECT_NEAR(matchScore(pattern, patch), referenceScore(pattern, patch), 1e-5);
    }
    // Other equal sizes go through the same sums.
    EXPECT_NEAR(matchScore(random1(cv::Rect(0, 0, 30, 20)), random2(cv::Rect(5, 5, 30, 20))),
                referenceScore(random1(cv::Rect(0, 0, 30, 20)), random2(cv::Rect(5, 5, 30, 20))), 1e-5);
}

// Pictures without pixels or without contrast leave nothing to correlate. Each kind is tried as
// the pattern and as the patch, and the score must be exactly 0.
TEST(MatchScore, EmptyAndFlatPicturesScoreZero) {
    const cv::Mat marker = scenegen::makeTestMarkerPicture(2);
    EXPECT_EQ(matchScore(cv::Mat(), marker), 0.0);
    EXPECT_EQ(matchScore(marker, cv::Mat(0, 64, CV_8UC3)), 0.0);
    // A flat picture has no correlation with anything (not the 1.0 a normed match would report).
    EXPECT_EQ(matchScore(cv::Mat(64, 64, CV_8UC3, cv::Scalar::all(90)), marker), 0.0);
    EXPECT_EQ(matchScore(marker, cv::Mat(64, 64, CV_8UC3, cv::Scalar::all(90))), 0.0);
}

// Grey patches q (+1 left half, -1 right half) and p = 3q + 4z with z (+1 top half, -1 bottom half):
// their correlation is exactly 3 / 5.
struct ExactSixTenths {
    GreyPatch q, p, pAbove;
    // Both q and z sum to zero and are orthogonal over the square, so the correlation of p and q
    // is 3 / sqrt(9 + 16) = 0.6. The factor 10 keeps the numbers within a byte: p takes the values
    // 198, 118, 138 and 58 around the mean of 128.
    ExactSixTenths() {
        for (int y = 0; y < patternSize; ++y) {
            for (int x = 0; x < patternSize; ++x) {
                const int qv = x < 32 ? 1 : -1;
                const int zv = y < 32 ? 1 : -1;
                const std::size_t i = static_cast<std::size_t>(y * patternSize + x);
                q.values[i] = static_cast<std::uint8_t>(128 + 10 * qv);
                p.values[i] = static_cast<std::uint8_t>(128 + 10 * (3 * qv + 4 * zv));
                // Pixel 0 goes from 198 to 207. Since q is also above its mean there, the
                // correlation rises just past 0.6.
                pAbove.values[i] = static_cast<std::uint8_t>(128 + 10 * (3 * qv + 4 * zv) + (i == 0 ? 9 : 0));
            }
        }
        // The sums are computed after the values are complete, so that they describe the final
        // pixels.
        updateGreyPatchSums(q);
        updateGreyPatchSums(p);
        updateGreyPatchSums(pAbove);
    }
};

// Makes a registry whose marker indices are the positions in patches. Just the grey patch of each
// entry is filled in, and the other fields keep their defaults.
MarkerRegistry registryOfGrey(const std::vector<GreyPatch>& patches) {
    MarkerRegistry registry;
    for (const GreyPatch& g : patches) {
        MarkerTemplate entry;
        entry.grey = g;
        registry.entries.push_back(entry);
    }
    return registry;
}

// The limit is strict: exactly 0.6 gives index -1, for no match. The second half lists the
// rejected pattern first, so index 1 shows that pAbove was accepted on its own score.
TEST(BestMatch, ScoreOfExactlySixTenthsIsRejected) {
    const ExactSixTenths fixture;
    // Compared without tolerance, because the test means something only if the score is exactly
    // 0.6 and not a rounding step beside it.
    ASSERT_EQ(greyPatchCorrelation(fixture.p, fixture.q), 0.6);
    const std::array<GreyPatch, 4> rotations = {fixture.q, fixture.q, fixture.q, fixture.q};
    EXPECT_EQ(bestMatch(rotations, registryOfGrey({fixture.p})).markerIndex, -1);
    ASSERT_GT(greyPatchCorrelation(fixture.pAbove, fixture.q), 0.6);
    EXPECT_EQ(bestMatch(rotations, registryOfGrey({fixture.p, fixture.pAbove})).markerIndex, 1);
}

TEST(BestMatch, TiesGoToTheEarlierRotationThenTheEarlierPattern) {
    const ExactSixTenths fixture;
    GreyPatch other = fixture.p;
    // Reversing the array turns the patch by 180 degrees, which swaps both halves and negates the
    // pattern around 128. Its correlation with q is therefore -0.6, so it cannot compete where q
    // is the pattern.
    std::reverse(other.values.begin(), other.values.end());
    updateGreyPatchSums(other);
    struct Case {
        const char* name;
        std::array<GreyPatch, 4> rotations;
        std::vector<GreyPatch> patterns;
        int markerIndex;
        int rotation;
    };
    // In the first two rows rotation 0 fails and rotation 1 is the first with a score of 1. In the
    // third, rotation 0 matches pattern 1 and rotation 1 matches pattern 0 equally well, and the
    // rotation decides before the pattern index.
    const Case cases[] = {
        {"two equal patterns", {other, fixture.q, fixture.q, fixture.q}, {fixture.q, fixture.q}, 0, 1},
        {"two equal rotations", {other, fixture.q, other, fixture.q}, {fixture.q}, 0, 1},
        {"earlier rotation beats earlier pattern",
         {other, fixture.q, fixture.q, fixture.q},
         {fixture.q, other},
         1,
         0},
    };
    for (const Case& c : cases) {
        const CandidateMatch match = bestMatch(c.rotations, registryOfGrey(c.patterns));
        EXPECT_EQ(match.markerIndex, c.markerIndex) << c.name;
        EXPECT_EQ(match.rotation, c.rotation) << c.name;
        EXPECT_EQ(match.score, 1.0) << c.name;
    }
}

// The pattern's own corner 0 has to be found however the marker is turned, the 35 degree case
// being off the picture's axes.
TEST(DetectMarkers, CornerZeroFollowsThePatternUnderQuarterTurns) {
    const cv::Mat picture = scenegen::makeTestMarkerPicture(11);
    const MarkerRegistry registry = registryOf({scenegen::makeTestMarkerPicture(12), picture});
    for (double turn : {0.0, 90.0, 180.0, 270.0, 35.0}) {
        const scenegen::SceneFrame frame = renderMarkers({placedMarker(picture, turn, 25, 30, -20, 650)});
        // Starts at a value no detection could give, so the check for 1 proves that count was
        // written.
        int count = -7;
        const auto detections = detectMarkers(frame.workImage, registry, count);
        ASSERT_TRUE(detections.has_value());
        ASSERT_EQ(count, 1) << "turn " << turn;
        ASSERT_EQ(detections->size(), 1u);
        EXPECT_EQ((*detections)[0].markerIndex, 1);
        EXPECT_GT((*detections)[0].score, 0.6);
        // Corners are compared in order. A rotation wrong by a quarter turn would put each one
        // about a side length away, 1000 * 100 / 650 = 154 pixels before tilt, far beyond the 4
        // allowed.
        EXPECT_LT(largestCornerError((*detections)[0].corners, frame.truth[0].workCorners), 4.0)
            << "turn " << turn;
    }
}

// Entries 1 and 2 hold the same picture and score alike, so the tie goes to the lower index.
TEST(DetectMarkers, AMarkerRegisteredTwiceIsTheEarlierIndex) {
    const cv::Mat picture = scenegen::makeTestMarkerPicture(14);
    const scenegen::SceneFrame frame = renderMarkers({placedMarker(picture, 60, 20, 0, 0, 650)});
    int count = 0;
    const auto detections = detectMarkers(
        frame.workImage, registryOf({scenegen::makeTestMarkerPicture(15), picture, picture}), count);
    ASSERT_EQ(count, 1);
    EXPECT_EQ((*detections)[0].markerIndex, 1);
}

TEST(DetectMarkers, TopDownPictureShowsPatternsMirrored) {
    // The identification relies on bottom-up rows: the displayed (top-down) picture does not match.
    const cv::Mat picture = scenegen::makeTestMarkerPicture(11);
    const scenegen::SceneFrame frame = renderMarkers({placedMarker(picture, 0, 10, 0, 0, 650)});
    int count = 0;
    EXPECT_EQ(detectMarkers(frame.displayImage, registryOf({picture}), count)->size(), 0u);
    EXPECT_EQ(detectMarkers(frame.workImage, registryOf({picture}), count)->size(), 1u);
}

TEST(DetectMarkers, NoPatternsNoDetections) {
    const scenegen::SceneFrame frame =
        renderMarkers({placedMarker(scenegen::makeTestMarkerPicture(1), 0, 0, 0, 0, 600)});
    // A nonzero start shows that count is set to 0 even when there is nothing to look for. An
    // empty registry is a valid result with no records, not a missing one.
    int count = 5;
    const auto detections = detectMarkers(frame.workImage, MarkerRegistry{}, count);
    ASSERT_TRUE(detections.has_value());
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(detections->empty());
}

TEST(DetectMarkers, PicturesOtherThanEightBitColourHaveNoDetections) {
    const cv::Mat picture = scenegen::makeTestMarkerPicture(1);
    const scenegen::SceneFrame frame = renderMarkers({placedMarker(picture, 0, 0, 0, 0, 600)});
    cv::Mat withAlpha, grey;
    cv::cvtColor(frame.workImage, withAlpha, cv::COLOR_BGR2BGRA);
    cv::cvtColor(frame.workImage, grey, cv::COLOR_BGR2GRAY);
    // An empty picture, one with four channels and one with a single channel are treated alike:
    // the result is present but holds no records, and count is overwritten with 0.
    for (const cv::Mat& image : {cv::Mat(), withAlpha, grey}) {
        int count = 5;
        const auto detections = detectMarkers(image, registryOf({picture}), count);
        ASSERT_TRUE(detections.has_value());
        EXPECT_TRUE(detections->empty());
        EXPECT_EQ(count, 0);
    }
}

TEST(DetectMarkers, TwoPrintsOfOneMarkerGiveTwoRecords) {
    const cv::Mat picture = scenegen::makeTestMarkerPicture(6);
    const scenegen::SceneFrame frame = renderMarkers(
        {placedMarker(picture, 0, 0, -150, 0, 700), placedMarker(picture, 20, 30, 150, 0, 700)});
    int count = 0;
    const auto detections =
        detectMarkers(frame.workImage, registryOf({scenegen::makeTestMarkerPicture(7), picture}), count);
    ASSERT_EQ(count, 2);
    for (const MarkerDetection& d : *detections) {
        EXPECT_EQ(d.markerIndex, 1);
        // The order of the two records is not fixed by the test, so each is measured against both
        // true positions and the nearer one counts.
        const double error = std::min(largestCornerError(d.corners, frame.truth[0].workCorners),
                                      largestCornerError(d.corners, frame.truth[1].workCorners));
        EXPECT_LT(error, 4.0);
    }
}

// Makes a record by hand: a square of 50 pixels whose corner 0 is at (x, y), the next corners
// following by way of (x, y + 50).
MarkerDetection recordAt(int markerIndex, double score, int x, int y) {
    MarkerDetection d;
    d.markerIndex = markerIndex;
    d.score = score;
    d.corners = {toQuadF({cv::Point(x, y), cv::Point(x, y + 50), cv::Point(x + 50, y + 50), cv::Point(x + 50, y)})};
    return d;
}

TEST(Steadying, NineteenPixelsKeepTwentyTake) {
    // 19 and 20 pixels: moving all four corners changes d by 4 per pixel, so shift corner 0 alone.
    auto shifted = [](int dx) {
        MarkerDetection d = recordAt(0, 0.9, 100, 100);
        d.corners[0].x += dx;
        return d;
    };
    // The braces zero the history. The first record lies far from those zero corners, so it is
    // taken over as the accepted position.
    std::array<MarkerHistoryEntry, maxMarkers> history{};
    std::vector<MarkerDetection> frame = {recordAt(0, 0.9, 100, 100)};
    steadyDetections(frame, 1, history);
    EXPECT_EQ(history[0].corners[0].x, 100);

    // The same frame is repeated to show that the comparison is with the accepted corners and that
    // these do not creep. Had the history taken in 119 after the first frame, the second would
    // show 119 and not 100.
    for (int repeat = 0; repeat < 3; ++repeat) {
        frame = {shifted(19)};
        steadyDetections(frame, 1, history);
        EXPECT_EQ(frame[0].corners[0].x, 100) << "19 pixels, frame " << repeat;
        EXPECT_TRUE(frame[0].steadied);
        EXPECT_EQ(frame[0].measuredCorners[0].x, 119) << "the corners found in the frame are kept beside";
        EXPECT_EQ(history[0].corners[0].x, 100);
    }
    // At 20 the new corners are taken and become the reference for the frames that follow, which
    // is why the mixed case below is measured from x = 120.
    frame = {shifted(20)};
    steadyDetections(frame, 1, history);
    EXPECT_FALSE(frame[0].steadied);
    EXPECT_EQ(frame[0].corners[0].x, 120);
    EXPECT_EQ(history[0].corners[0].x, 120);

    // Mixed directions add up as |dx| + |dy|: 10 + 9 = 19 keeps, 10 + 10 = 20 takes.
    MarkerDetection mixed = recordAt(0, 0.9, 100, 100);
    mixed.corners[0] = {130.0f, 109.0f};
    frame = {mixed};
    steadyDetections(frame, 1, history);
    EXPECT_EQ(frame[0].corners[0], cv::Point2f(120, 100));
    mixed.corners[0] = {130.0f, 110.0f};
    frame = {mixed};
    steadyDetections(frame, 1, history);
    EXPECT_EQ(frame[0].corners[0], cv::Point2f(130, 110));
}

// The distance has to be summed with its fractions. A total of 19.6 rounded to 20 would take the
// new corners, where the test expects the old ones to stay.
TEST(Steadying, SubPixelCornersAddUpInFloatingPoint) {
    std::array<MarkerHistoryEntry, maxMarkers> history{};
    std::vector<MarkerDetection> frame = {recordAt(0, 0.9, 100, 100)};
    steadyDetections(frame, 1, history);
    // Every corner 2.45 px right and 2.45 px down: 4 * 4.9 = 19.6 keeps, 4 * 5.0 = 20 takes.
    const auto moved = [](float d) {
        MarkerDetection m = recordAt(0, 0.9, 100, 100);
        for (cv::Point2f& c : m.corners) {
            c += cv::Point2f(d, d);
        }
        return m;
    };
    frame = {moved(2.45f)};
    steadyDetections(frame, 1, history);
    EXPECT_EQ(frame[0].corners[0], cv::Point2f(100, 100));
    // 2.5 has an exact float form, so the sum is exactly 20 and meets the limit without rounding
    // error.
    frame = {moved(2.5f)};
    steadyDetections(frame, 1, history);
    EXPECT_EQ(frame[0].corners[0], cv::Point2f(102.5f, 102.5f));
    EXPECT_EQ(history[0].corners[0], cv::Point2f(102.5f, 102.5f));
}

TEST(Steadying, MissingFrameResetsTheHistory) {
    std::array<MarkerHistoryEntry, maxMarkers> history{};
    std::vector<MarkerDetection> frame = {recordAt(0, 0.8, 100, 100)};
    steadyDetections(frame, 1, history);
    std::vector<MarkerDetection> none;
    // A frame without the marker sets its slot's score to -1, which marks the accepted corners as
    // no longer usable.
    steadyDetections(none, 1, history);
    EXPECT_EQ(history[0].score, -1.0);
    frame = {recordAt(0, 0.8, 101, 100)};
    steadyDetections(frame, 1, history);
    // Moved by one pixel per corner, a sum of 4, which would be held back had the marker been seen
    // in the frame before. After the gap it is taken as it is.
    EXPECT_EQ(frame[0].corners[0].x, 101);
    EXPECT_EQ(history[0].corners[0].x, 101);
    EXPECT_EQ(history[0].score, 0.8);
    // A slot never registered stays zero.
    EXPECT_EQ(history[1].score, 0.0);
}

TEST(Steadying, OnlyTheBestRecordOfAMarkerIsSteadied) {
    std::array<MarkerHistoryEntry, maxMarkers> history{};
    std::vector<MarkerDetection> frame = {recordAt(0, 0.8, 100, 100)};
    steadyDetections(frame, 1, history);
    // Two prints near the accepted place: the better (second) is steadied, the first keeps its corners.
    frame = {recordAt(0, 0.7, 102, 100), recordAt(0, 0.9, 101, 101)};
    steadyDetections(frame, 1, history);
    EXPECT_EQ(frame[0].corners[0], cv::Point2f(102, 100));
    EXPECT_EQ(frame[1].corners[0], cv::Point2f(100, 100));
    // Equal scores: the earlier record is the best one.
    frame = {recordAt(0, 0.9, 101, 100), recordAt(0, 0.9, 102, 100)};
    steadyDetections(frame, 1, history);
    EXPECT_EQ(frame[0].corners[0], cv::Point2f(100, 100));
    EXPECT_EQ(frame[1].corners[0], cv::Point2f(102, 100));
    // The history keeps the score of its acceptance while steadying.
    EXPECT_EQ(history[0].score, 0.8);
}

// The history lives in state, so both calls must use the same one for the second frame to be
// steadied against the first.
TEST(TrackMarkers, PublishesTableWithVerticesAndSteadiesAcrossFrames) {
    const cv::Mat picture = scenegen::makeTestMarkerPicture(21);
    MarkerRegistry registry = registryOf({picture});
    // Set before tracking, because the table row is expected to carry the vertices that the
    // registry holds at that time.
    ASSERT_TRUE(setMarkerVertex(registry, 0, 2, 50.0f, -50.0f, 0.0f));
    DetectionState state;
    // The 20-pixel rule alone, without the still-corner hold that stablePoses adds.
    DetectionOptions options;
    options.stablePoses = false;
    const scenegen::SceneFrame first = renderMarkers({placedMarker(picture, 5, 15, 0, 0, 700)});
    ASSERT_EQ(trackMarkers(state, registry, first.workImage, options), TrackingOutcome::ok);
    ASSERT_TRUE(state.hasDetectionTable);
    ASSERT_EQ(state.detectionCount, 1);
    EXPECT_EQ(state.detectionTable[0].vertices[2].x, 50.0f);
    EXPECT_EQ(state.detectionTable[0].vertices[2].y, -50.0f);
    // A copy, because the next call to trackMarkers publishes new rows in the table.
    const auto accepted = state.detectionTable[0].corners;

    // Moved by about a pixel: the accepted corners stay.
    const scenegen::SceneFrame second = renderMarkers({placedMarker(picture, 5, 15, 1.2, 0, 700)});
    ASSERT_EQ(trackMarkers(state, registry, second.workImage, options), TrackingOutcome::ok);
    ASSERT_EQ(state.detectionCount, 1);
    // Exact equality: the corners shown are the stored ones and not a mean of the two frames.
    EXPECT_EQ(state.detectionTable[0].corners, accepted);

    // Freeing withdraws the table but leaves the count at 1, so hasDetectionTable is what tells
    // whether there are rows to read.
    freeDetectionTable(state);
    EXPECT_FALSE(state.hasDetectionTable);
    EXPECT_EQ(state.detectionCount, 1);
}

} // namespace
} // namespace tessivo

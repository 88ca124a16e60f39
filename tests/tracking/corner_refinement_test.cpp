// Sub-pixel corners: refined detections against the generator's exact corners, refinements that must
// keep the starting corners, and the grey four-rotation warp against the per-rotation warp.
#include "tracking/corner_refinement.h"
#include "tracking/marker_identification.h"
#include "tracking/patch_warp.h"
#include "tracking/tracking_context.h"

#include "tracking_test_support.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <cmath>

namespace tessivo {
namespace {

using namespace testing_support;

// True when each coordinate equals its rounded value exactly. Corners that were found on whole
// pixels pass, and a single fractional coordinate is enough to fail.
bool allWhole(const QuadF& corners) {
    for (const cv::Point2f& c : corners) {
        if (c.x != std::round(c.x) || c.y != std::round(c.y)) {
            return false;
        }
    }
    return true;
}

TEST(CornerRefinement, RefinedDetectionsLieWithinAThirdOfAPixelOfTheTruth) {
    struct Case {
        const char* name;
        double turn, tilt, x, y, z; // z = 1000 * 100 / side in pixels
        double blur, noise;
    };
    const Case cases[] = {
        {"clean, 100 px, turned off the pixel grid", 17.3, 8, 11.4, -7.7, 1000, 0, 0},
        {"blurred sigma 2", 33, 12, -20.2, 15.5, 1100, 2.0, 0},
        {"tilted 55 degrees", 71, 55, 5.3, 2.1, 900, 0, 0},
        {"small, 25 px side", 21, 10, 3.3, -1.9, 4000, 0, 0},
        {"noise sigma 10", 48, 20, -8.8, 30.1, 1000, 0, 10},
    };
    // The marker in the scene is registered second, so the expected index 1 also shows that it was
    // told apart from another pattern and not just given the first slot.
    const cv::Mat picture = scenegen::makeTestMarkerPicture(9);
    const MarkerRegistry registry = registryOf({scenegen::makeTestMarkerPicture(8), picture});
    for (const Case& c : cases) {
        // The scene is described by hand here because blur and noise are set on it beside the
        // marker.
        scenegen::SceneSpec spec;
        spec.markers = {placedMarker(picture, c.turn, c.tilt, c.x, c.y, c.z)};
        spec.effects.blurSigma = c.blur;
        spec.effects.noiseSigma = c.noise;
        const scenegen::SceneFrame frame = scenegen::renderScene(spec);
        int count = 0;
        // Count and optional are checked before the first record is read, since indexing an empty
        // result would be undefined.
        const auto detections = detectMarkers(frame.workImage, registry, count, DetectionOptions{true});
        ASSERT_TRUE(detections.has_value()) << c.name;
        ASSERT_EQ(count, 1) << c.name;
        EXPECT_EQ((*detections)[0].markerIndex, 1) << c.name;
        EXPECT_LT(largestCornerError((*detections)[0].corners, frame.truth[0].workCorners), 0.3) << c.name;
    }
}

TEST(CornerRefinement, SmallMarkerWithTwoPixelBorderIsFoundAndIdentified) {
    // A 64-pixel picture with an 8-pixel border, 16 and 20 pixels on the frame: a border of 2 and 2.5 px.
    const cv::Mat picture = scenegen::makeTestMarkerPicture(13);
    const MarkerRegistry registry = registryOf({scenegen::makeTestMarkerPicture(12), picture});
    for (const double side : {16.0, 20.0}) {
        // The distance is worked back from the wanted side: 16 pixels need z = 6250 and 20 pixels
        // need z = 5000. The 8-pixel border is an eighth of the 64-pixel picture, hence 2 and 2.5
        // pixels.
        const scenegen::SceneFrame frame =
            renderMarkers({placedMarker(picture, 27, 15, 40, -30, 1000.0 * 100.0 / side)});
        int count = 0;
        const auto detections = detectMarkers(frame.workImage, registry, count, DetectionOptions{true});
        ASSERT_TRUE(detections.has_value());
        ASSERT_EQ(count, 1) << side << " px";
        EXPECT_EQ((*detections)[0].markerIndex, 1) << side << " px";
        EXPECT_LT(largestCornerError((*detections)[0].corners, frame.truth[0].workCorners), 0.5) << side << " px";
    }
}

// Each row gives a picture, starting corners and the number of corners that may move. Corners that
// are not refined must come back bit for bit, also for pictures of the wrong type, an empty
// picture and quads that span no area.
TEST(CornerRefinement, CornersThatCannotBeRefinedKeepTheirPositions) {
    // A black square with corners (100, 80) ... (180, 160) on white.
    cv::Mat grey(240, 320, CV_8UC1, cv::Scalar(255));
    cv::rectangle(grey, cv::Rect(100, 80, 80, 80), cv::Scalar(0), cv::FILLED);
    // Runs from the top left corner by way of the top right, and lies at most about a pixel and a
    // half from the drawn edges, near enough for all four sides to be found.
    const QuadF nearSquare = {cv::Point2f(101, 81), cv::Point2f(179, 80), cv::Point2f(181, 159), cv::Point2f(100, 161)};
    struct Case {
        const char* name;
        cv::Mat picture;
        QuadF quad;
        int refined; // corners expected to move
    };
    const cv::Mat flat(240, 320, CV_8UC1, cv::Scalar(128));
    const cv::Mat colour(240, 320, CV_8UC3, cv::Scalar::all(255));
    // The clone is needed because copies of a cv::Mat share their pixels. Painting over a plain
    // copy would also erase half of grey, which the other rows and the check after the loop still
    // use.
    cv::Mat halfFlat = grey.clone();
    halfFlat(cv::Rect(150, 0, 170, 240)).setTo(255); // the square's right half gone: its right side has no edge
    // A corner belongs to two sides, so losing the right side in halfFlat holds back corners 1 and
    // 2 and leaves 2 to move. In the row about too large a move, the quad lies 20 pixels inside
    // each edge of the square.
    const Case cases[] = {
        {"edges found", grey, nearSquare, 4},
        {"no edges at all", flat, nearSquare, 0},
        {"a side without an edge: both its corners stay", halfFlat, nearSquare, 2},
        {"edges more than the allowed move away",
         grey,
         {cv::Point2f(120, 100), cv::Point2f(160, 100), cv::Point2f(160, 140), cv::Point2f(120, 140)},
         0},
        {"degenerate: all corners equal", grey, {cv::Point2f(140, 120), cv::Point2f(140, 120), cv::Point2f(140, 120), cv::Point2f(140, 120)}, 0},
        {"degenerate: collinear corners", grey, {cv::Point2f(100, 80), cv::Point2f(140, 80), cv::Point2f(180, 80), cv::Point2f(220, 80)}, 0},
        {"not a grey picture", colour, nearSquare, 0},
        {"empty picture", cv::Mat(), nearSquare, 0},
    };
    for (const Case& c : cases) {
        const CornerRefinement outcome = refineCorners(c.picture, c.quad);
        EXPECT_EQ(outcome.refinedCorners, c.refined) << c.name;
        int unchanged = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            // Exact comparison, so that the reported count cannot differ from what really
            // happened: 2 refined corners must leave exactly 2 untouched. A moved corner cannot
            // pass as unchanged by chance here, as the true edges lie on half pixels and the
            // starting corners on whole ones.
            unchanged += outcome.corners[k] == c.quad[k] ? 1 : 0;
        }
        EXPECT_EQ(unchanged, 4 - c.refined) << c.name;
    }
    const CornerRefinement found = refineCorners(grey, nearSquare);
    EXPECT_TRUE(found.darkInside);
    // The drawn square's pixels span 100 ... 179: its edges lie half a pixel outside the outer pixel centres.
    const cv::Point2f expected[4] = {{99.5f, 79.5f}, {179.5f, 79.5f}, {179.5f, 159.5f}, {99.5f, 159.5f}};
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_NEAR(found.corners[k].x, expected[k].x, 0.05) << k;
        EXPECT_NEAR(found.corners[k].y, expected[k].y, 0.05) << k;
    }
}

TEST(CornerRefinement, CornersOutsideThePictureKeepTheirPositions) {
    // The square runs past the left edge: the refined left corners would lie outside the picture.
    cv::Mat grey(120, 160, CV_8UC1, cv::Scalar(255));
    // The black pixels span columns 0 to 59, so the left edge would lie at x = -0.5, outside the
    // picture.
    cv::rectangle(grey, cv::Rect(0, 30, 60, 60), cv::Scalar(0), cv::FILLED);
    const QuadF quad = {cv::Point2f(1, 30), cv::Point2f(59, 30), cv::Point2f(59, 89), cv::Point2f(1, 89)};
    const CornerRefinement outcome = refineCorners(grey, quad);
    // Corners 0 and 3 are the two on the left. The right ones may move, and are held only to
    // coordinates that are not negative.
    EXPECT_EQ(outcome.corners[0], quad[0]);
    EXPECT_EQ(outcome.corners[3], quad[3]);
    for (const cv::Point2f& c : outcome.corners) {
        EXPECT_GE(c.x, 0.0f);
        EXPECT_GE(c.y, 0.0f);
    }
    // A marker partly outside the frame is refused or found, never a crash; found corners stay in the frame.
    const cv::Mat picture = scenegen::makeTestMarkerPicture(2);
    const scenegen::SceneFrame frame = renderMarkers({placedMarker(picture, 20, 10, -330, 0, 1000)});
    int count = 0;
    const auto detections = detectMarkers(frame.workImage, registryOf({picture}), count, DetectionOptions{true});
    ASSERT_TRUE(detections.has_value());
    // Either outcome is accepted: with no detection the loop has nothing to check, otherwise the
    // corners must lie within the last column 639 and the last row 479.
    for (const MarkerDetection& d : *detections) {
        for (const cv::Point2f& c : d.corners) {
            EXPECT_TRUE(c.x >= 0 && c.y >= 0 && c.x <= 639 && c.y <= 479) << c;
        }
    }
}

// Makes the four rotations in one call from a grey picture, and compares each with the patch that
// the identification path gives when it warps the colour picture for that rotation and converts it
// afterwards.
TEST(CornerRefinement, GreyRotationsMatchThePerRotationWarp) {
    const scenegen::SceneFrame frame =
        renderMarkers({placedMarker(scenegen::makeTestMarkerPicture(5), 30, 40, 0, 0, 500)});
    cv::Mat grey;
    cv::cvtColor(frame.workImage, grey, cv::COLOR_BGR2GRAY);
    const QuadF quads[] = {
        {cv::Point2f(250.3f, 180.7f), cv::Point2f(262.1f, 300.2f), cv::Point2f(391.8f, 310.4f), cv::Point2f(380.2f, 171.9f)},
        // Across the picture's corner: samples outside count as 0 in both.
        {cv::Point2f(-30.5f, -20.0f), cv::Point2f(-25.0f, 40.2f), cv::Point2f(35.7f, 45.1f), cv::Point2f(30.0f, -25.3f)},
    };
    for (const QuadF& quad : quads) {
        std::array<GreyPatch, 4> rotations;
        warpGreyRotations(grey, quad, rotations);
        for (int r = 0; r < 4; ++r) {
            cv::Mat patch;
            GreyPatch expected;
            warpCandidate(frame.workImage, quad, r, patch);
            ASSERT_TRUE(makeGreyPatch(patch, expected));
            // Conversion and warp happen in opposite orders on the two paths, so rounding may
            // differ. The largest difference of a single value may be 2 grey levels, and the
            // correlation guards the patch as a whole.
            int largest = 0;
            for (std::size_t i = 0; i < expected.values.size(); ++i) {
                largest = std::max(largest, std::abs(int(expected.values[i]) - int(rotations[static_cast<std::size_t>(r)].values[i])));
            }
            EXPECT_LE(largest, 2) << "rotation " << r << " quad from " << quad[0];
            EXPECT_GT(greyPatchCorrelation(expected, rotations[static_cast<std::size_t>(r)]), 0.999) << "rotation " << r;
        }
    }
}

// Drives trackMarkers through the shared context, with the refinement switch first off and then
// on, over one and the same frame.
TEST(CornerRefinement, TheContextsSwitchChoosesWholeOrSubPixelCorners) {
    const cv::Mat picture = scenegen::makeTestMarkerPicture(21);
    const scenegen::SceneFrame frame = renderMarkers({placedMarker(picture, 17, 25, 3.3, -2.1, 800)});
    TrackingContext& context = trackingContext();
    // The context outlives this test, so its registry is copied here and put back at the end.
    const MarkerRegistry saved = context.registry;
    context.registry = registryOf({picture});
    for (const bool refine : {false, true}) {
        context.refineMarkers = refine;
        // Each pass needs a fresh state. Corner history from the first pass would make the second
        // look like a tiny movement of the same marker, and steadying could then keep the
        // whole-pixel corners.
        context.detection = DetectionState{};
        ASSERT_EQ(trackMarkers(frame.workImage), TrackingOutcome::ok);
        ASSERT_EQ(context.detection.detectionCount, 1) << refine;
        // With the switch off the corners must be whole pixels. With it on, at least one
        // coordinate must have a fraction.
        EXPECT_EQ(allWhole(context.detection.detectionTable[0].corners), !refine) << refine;
    }
    context.refineMarkers = true;
    context.detection = DetectionState{};
    context.registry = saved;
}

} // namespace
} // namespace tessivo

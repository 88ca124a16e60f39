// The fast paths (banded smoothing, pruned outlines, exact small warps, cached grey patterns, parallel
// tasks) against a plain transcription of the detection steps with OpenCV calls, with refineMarkers off.
#include "tracking/marker_identification.h"
#include "tracking/square_detection.h"

#include "tracking_test_support.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

namespace tessivo {
namespace {

using namespace testing_support;

std::vector<Quad> plainSquareCandidates(const cv::Mat& image) {
    // Clearing the lowest bit drops the last column of an odd width, so 643 becomes 642. Halving
    // and doubling then return to exactly the same size.
    const int width = image.cols & ~1;
    const int height = image.rows & ~1;
    cv::Mat copy = image(cv::Rect(0, 0, width, height)).clone();
    cv::Mat half, grey, mask;
    // Going down one pyramid level and back up smooths the picture; copy is overwritten with the
    // smoothed version.
    cv::pyrDown(copy, half, cv::Size(width / 2, height / 2));
    cv::pyrUp(half, copy, cv::Size(width, height));
    cv::cvtColor(copy, grey, cv::COLOR_BGR2GRAY);
    std::vector<Quad> result;
    for (int level = 1; level <= 3; ++level) {
        // The levels are 51, 102 and 153, and only values above the level turn white.
        cv::threshold(grey, mask, level * 255 / 5, 255, cv::THRESH_BINARY);
        std::vector<std::vector<cv::Point>> contours;
        cv::findContours(mask, contours, cv::RETR_LIST, cv::CHAIN_APPROX_SIMPLE);
        for (const auto& contour : contours) {
            std::vector<cv::Point> polygon;
            // The tolerance grows with the outline: a perimeter of 400 pixels allows a deviation
            // of 8.
            cv::approxPolyDP(contour, polygon, 0.02 * cv::arcLength(contour, true), true);
            // The list collected so far is passed in and extended, so levels and contours must be
            // visited in this order for the result to compare equal element by element.
            acceptCandidate(polygon, result);
        }
    }
    return result;
}

std::vector<MarkerDetection> plainDetections(const cv::Mat& image, const MarkerRegistry& registry) {
    std::vector<MarkerDetection> out;
    for (const Quad& quad : plainSquareCandidates(image)) {
        MarkerDetection record;
        // One running best covers all rotations and patterns. A score must exceed 0.6 to count,
        // and on a tie the earlier rotation or marker stays.
        double best = 0.6;
        for (int r = 0; r < 4; ++r) {
            cv::Mat patch;
            warpCandidateReference(image, toQuadF(quad), r, patch);
            for (int t = 0; t < registry.count(); ++t) {
                const double s = matchScore(registry.entries[static_cast<std::size_t>(t)].pattern, patch);
                if (s > best) {
                    best = s;
                    record.score = s;
                    record.markerIndex = t;
                    for (int k = 0; k < 4; ++k) {
                        // The corners are renumbered to start at the matching rotation: r = 1
                        // stores corners 1, 2, 3, 0 of the quad.
                        record.corners[static_cast<std::size_t>(k)] =
                            toQuadF(quad)[static_cast<std::size_t>((r + k) % 4)];
                    }
                }
            }
        }
        // Relies on a new record starting with a negative index, which remains when no score
        // passed the threshold.
        if (record.markerIndex >= 0) {
            out.push_back(record);
        }
    }
    return out;
}

TEST(FastPaths, SmoothedGreyEqualsOnePassOverThePicture) {
    cv::RNG rng(3);
    for (const cv::Size size :
         {cv::Size(640, 480), cv::Size(643, 361), cv::Size(120, 66), cv::Size(1280, 720)}) {
        // The size 643 x 361 is odd both ways and must come out as 642 x 360.
        cv::Mat image(size, CV_8UC3);
        rng.fill(image, cv::RNG::UNIFORM, 0, 256);
        const int width = size.width & ~1, height = size.height & ~1;
        cv::Mat copy = image(cv::Rect(0, 0, width, height)).clone(), half, expected, grey;
        cv::pyrDown(copy, half, cv::Size(width / 2, height / 2));
        cv::pyrUp(half, copy, cv::Size(width, height));
        cv::cvtColor(copy, expected, cv::COLOR_BGR2GRAY);
        smoothedGreyPicture(image, grey);
        ASSERT_EQ(grey.size(), expected.size());
        EXPECT_EQ(cv::norm(grey, expected, cv::NORM_INF), 0.0) << size;
    }
}

TEST(FastPaths, DetectionsEqualThePlainTranscription) {
    std::vector<cv::Mat> pictures;
    for (int id = 30; id < 36; ++id) {
        pictures.push_back(scenegen::makeTestMarkerPicture(id));
    }
    const MarkerRegistry registry = registryOf(pictures);
    for (int frameIndex = 0; frameIndex < 3; ++frameIndex) {
        scenegen::SceneSpec spec;
        spec.backgroundSeed = static_cast<std::uint32_t>(frameIndex + 40);
        spec.effects.noiseSigma = 4.0 * frameIndex;
        spec.effects.blurSigma = 0.5 * frameIndex;
        for (int m = 0; m < 6; ++m) {
            // The markers form a grid of three columns at -200, 0 and 200 and two rows at -110 and
            // 110, with depths from 1000 to 1150.
            spec.markers.push_back(placedMarker(pictures[static_cast<std::size_t>(m)],
                                                40.0 * m + 17 * frameIndex, 10.0 * (m % 3) + 5 * frameIndex,
                                                (m % 3 - 1) * 200.0, (m / 3 - 0.5) * 220.0, 1000 + 30 * m));
        }
        const scenegen::SceneFrame frame = scenegen::renderScene(spec);
        EXPECT_EQ(findSquareCandidates(frame.workImage), plainSquareCandidates(frame.workImage))
            << frameIndex;
        int count = 0;
        // The plain version reports the unrefined quad corners, so the exact corner comparison
        // below works only with refinement off.
        const auto fast = detectMarkers(frame.workImage, registry, count, DetectionOptions{false});
        const std::vector<MarkerDetection> plain = plainDetections(frame.workImage, registry);
        ASSERT_TRUE(fast.has_value());
        ASSERT_EQ(fast->size(), plain.size()) << frameIndex;
        // Two empty lists would also compare equal, so at least four of the six markers must be
        // found.
        EXPECT_GE(plain.size(), 4u);
        for (std::size_t i = 0; i < plain.size(); ++i) {
            EXPECT_EQ((*fast)[i].markerIndex, plain[i].markerIndex);
            EXPECT_EQ((*fast)[i].corners, plain[i].corners);
            // Scores may differ by rounding, whereas the chosen marker and its corners must match
            // exactly.
            EXPECT_NEAR((*fast)[i].score, plain[i].score, 1e-12);
        }
    }
}

} // namespace
} // namespace tessivo

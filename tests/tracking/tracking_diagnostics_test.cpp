// The tracking view's record of a frame: each candidate with its threshold level and best score.
#include "tests/tracking/tracking_test_support.h"
#include "tracking/marker_identification.h"
#include "tracking/tracking_diagnostics.h"

#include <gtest/gtest.h>

namespace tessivo {
namespace {

using namespace testing_support;

TEST(TrackingDiagnostics, CandidatesCarryTheirLevelAndBestScoreAndMatchTheTrackersSearch) {
    const cv::Mat registered = scenegen::makeTestMarkerPicture(3);
    const cv::Mat unregistered = scenegen::makeTestMarkerPicture(4);
    const MarkerRegistry registry = registryOf({registered});
    const scenegen::SceneFrame frame = renderMarkers(
        {placedMarker(registered, 10, 20, -120, 0, 900), placedMarker(unregistered, -15, 10, 120, 0, 900)});
    for (const bool extended : {false, true}) {
        SCOPED_TRACE(extended ? "extended" : "fixed");
        const std::vector<CandidateDiagnosis> found = diagnoseCandidates(frame.workImage, registry, extended);
        // The same candidates as the search the tracking step runs.
        const std::vector<Quad> fixed = findSquareCandidates(frame.workImage);
        ASSERT_GE(found.size(), fixed.size());
        for (std::size_t i = 0; i < fixed.size(); ++i) {
            EXPECT_EQ(found[i].corners, fixed[i]) << i;
        }
        int identified = 0;
        int refused = 0;
        for (const CandidateDiagnosis& c : found) {
            EXPECT_TRUE(c.level != 0 && std::abs(c.level) <= 3) << c.level;
            EXPECT_EQ(c.bestMarker, 0);
            if (c.bestScore > acceptanceScore) {
                ++identified;
                EXPECT_GT(c.corners[0].x + c.corners[2].x, 0); // the registered one stands on the left
                EXPECT_LT((c.corners[0].x + c.corners[2].x) / 2, 320);
            } else if ((c.corners[0].x + c.corners[2].x) / 2 > 320) {
                ++refused; // the unregistered marker: a candidate that failed identification
            }
        }
        EXPECT_GE(identified, 1);
        EXPECT_GE(refused, 1);
    }
    EXPECT_EQ(candidateLevelThreshold(1), 51);
    EXPECT_EQ(candidateLevelThreshold(3), 153);
}

} // namespace
} // namespace tessivo

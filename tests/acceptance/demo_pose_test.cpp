// Where the demo's figures are bound, against the clip's true table pose: every figure carries the
// table's coordinates, so its bound origin is the table's origin in camera space, whichever markers
// it is bound to (the walker to marker 0, the jumper to marker 1, the crate to both).
#include "tests/acceptance/demo_run.h"
#include "tests/acceptance/demo_schedule.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace tessivo::test {
namespace {

// The table's origin in camera space by marker m's true pose (the marker lies centred at
// (markerCentreX[m], 0, 0) of the table, turned as the table).
cv::Vec3d trueTableOrigin(const ClipTruth& truth, int m) {
    const TruthPose& pose = truth.poses[static_cast<std::size_t>(m)];
    return pose.translation - pose.rotation * cv::Vec3d(markerCentreX[m], 0.0, 0.0);
}

TEST(DemoPose, BoundOriginsLieWithinOnePercentOfTheTrueOrigin) {
    TESSIVO_REQUIRE_DISPLAY();
    const DemoRun& run = demoRun();
    ASSERT_TRUE(run.result.exited && run.result.exitCode == 0) << run.result.err;
    ASSERT_EQ(clipTruth().size(), 240u);
    ASSERT_FALSE(run.binds.empty()) << "the probed script printed no binds";

    // (frame, figure) -> bind; a figure bound twice in a frame keeps its last bind.
    std::map<std::pair<int, int>, BoundFigure> binds;
    for (const BoundFigure& b : run.binds) {
        binds[{b.frame, b.figure}] = b;
    }
    struct Figure {
        const char* name;
        int index;
        std::vector<int> markers; // all of them visible: the frame counts
    };
    const Figure figures[] = {{"walker", 0, {0}}, {"jumper", 1, {1}}, {"crate (both markers)", 2, {0, 1}}};
    for (const Figure& f : figures) {
        int visibleFrames = 0;
        int closeFrames = 0;
        double worst = 0.0;
        for (int frame = 0; frame < demoFrameCount; ++frame) {
            const ClipTruth& truth = clipTruth()[static_cast<std::size_t>(frame % 240)];
            bool visible = true;
            for (int m : f.markers) {
                visible = visible && truth.views[static_cast<std::size_t>(m)] == "visible";
            }
            if (!visible) {
                continue;
            }
            ++visibleFrames;
            const auto found = binds.find({frame, f.index});
            if (found == binds.end() || found->second.poseError < 0.0) {
                continue; // not drawn in this frame: a miss
            }
            const cv::Vec3d origin = trueTableOrigin(truth, f.markers.front());
            const double offset = cv::norm(found->second.origin - origin) / cv::norm(origin);
            worst = std::max(worst, offset);
            closeFrames += offset <= 0.01 ? 1 : 0;
        }
        ASSERT_GT(visibleFrames, 100) << f.name;
        const double share = static_cast<double>(closeFrames) / visibleFrames;
        std::printf("%s: bound origin within 1 %% of the true origin in %d of %d frames (%.3f), worst %.2f %%\n",
                    f.name, closeFrames, visibleFrames, share, 100.0 * worst);
        EXPECT_GE(share, 0.95) << f.name;
    }
}

} // namespace
} // namespace tessivo::test

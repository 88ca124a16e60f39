// The demo's camera clip against its ground truth: the tracking step finds both markers, corner for
// corner, in the frames where they are fully in view, and does not report a marker that is out of
// view.
#include "demo_test_support.h"

#include "tracking/marker_identification.h"
#include "tracking/marker_registry.h"
#include "tracking/pose_estimation.h"

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <sstream>

namespace tessivo {
namespace {

using demo_testing::scenePath;

// The detector's integer corners sit up to about 4 pixels from the exact ones on blurred edges
// (the tracking tests hold the same bound).
constexpr double cornerTolerance = 4.5;

struct FrameTruth {
    std::array<std::array<cv::Point2d, 4>, 2> workCorners{};
    std::array<std::array<float, 9>, 2> rotation{};
    std::array<std::array<float, 3>, 2> translation{};
    std::array<std::string, 2> views;
};

std::vector<FrameTruth> readClipTruth() {
    std::vector<FrameTruth> frames;
    std::istringstream truth(demo_testing::readPlainFile(scenePath("clip/groundtruth.txt")));
    std::string word;
    while (truth >> word) {
        if (word == "frame") {
            int index = 0, count = 0;
            truth >> index >> word >> count;
            EXPECT_EQ(index, static_cast<int>(frames.size()));
            EXPECT_EQ(count, 2);
            frames.emplace_back();
        } else if (word == "marker") {
            int m = 0;
            truth >> m >> word;
            const auto marker = static_cast<std::size_t>(m);
            for (cv::Point2d& corner : frames.back().workCorners.at(marker)) {
                truth >> corner.x >> corner.y;
            }
            truth >> word; // display corners
            for (int i = 0; i < 8; ++i) {
                double ignored = 0;
                truth >> ignored;
            }
            truth >> word;
            for (float& r : frames.back().rotation[marker]) {
                truth >> r;
            }
            truth >> word;
            for (float& t : frames.back().translation[marker]) {
                truth >> t;
            }
        }
    }
    std::istringstream timeline(demo_testing::readPlainFile(scenePath("clip/timeline.txt")));
    std::size_t f = 0;
    for (std::string line; std::getline(timeline, line); ++f) {
        char first[16] = {}, second[16] = {};
        int index = -1;
        EXPECT_EQ(std::sscanf(line.c_str(), "frame %d marker0 %15s marker1 %15s", &index, first, second), 3);
        EXPECT_EQ(index, static_cast<int>(f));
        if (f < frames.size()) {
            frames[f].views = {first, second};
        }
    }
    EXPECT_EQ(f, frames.size());
    return frames;
}

MarkerRegistry demoRegistry() {
    MarkerRegistry registry;
    for (const char* name : {"marker_a.png", "marker_b.png"}) {
        registry.entries.push_back(makeMarkerTemplate(loadMarkerPattern(scenePath(name).c_str())));
    }
    return registry;
}

TEST(DemoClip, HasEveryKindOfViewTheAcceptanceRunsNeed) {
    const std::vector<FrameTruth> frames = readClipTruth();
    ASSERT_EQ(frames.size(), 240u);
    std::map<std::string, int> counts;
    for (const FrameTruth& frame : frames) {
        for (const std::string& view : frame.views) {
            ++counts[view];
        }
    }
    EXPECT_GE(counts["visible"], 300);
    EXPECT_GE(counts["occluded"], 5);
    EXPECT_GE(counts["outside"], 15);
    char name[64];
    std::snprintf(name, sizeof name, "clip/frame_%04zu.png", frames.size() - 1);
    EXPECT_FALSE(cv::imread(scenePath(name)).empty());
}

TEST(DemoClip, TrackingFindsTheMarkersWhereTheGroundTruthSaysTheyAre) {
    const std::vector<FrameTruth> frames = readClipTruth();
    const MarkerRegistry registry = demoRegistry();
    ASSERT_EQ(registry.count(), 2);
    int checkedVisible = 0, checkedOutside = 0;
    // Every third frame keeps the test quick; the motion between them is smooth.
    for (std::size_t f = 0; f < frames.size(); f += 3) {
        const FrameTruth& truth = frames[f];
        char name[64];
        std::snprintf(name, sizeof name, "clip/frame_%04zu.png", f);
        const cv::Mat display = cv::imread(scenePath(name), cv::IMREAD_COLOR);
        ASSERT_FALSE(display.empty()) << name;
        cv::Mat work;
        cv::flip(display, work, 0); // the tracking step gets the rows bottom-up
        DetectionState state;       // fresh: no steadying against earlier frames
        ASSERT_EQ(trackMarkers(state, registry, work), TrackingOutcome::ok);
        for (int m = 0; m < 2; ++m) {
            const std::string& view = truth.views[static_cast<std::size_t>(m)];
            std::vector<const MarkerDetection*> found;
            for (const MarkerDetection& d : state.detectionTable) {
                if (d.markerIndex == m) {
                    found.push_back(&d);
                }
            }
            if (view == "visible") {
                ++checkedVisible;
                ASSERT_EQ(found.size(), 1u) << name << " marker " << m;
                for (std::size_t k = 0; k < 4; ++k) {
                    const cv::Point2d detected(found[0]->corners[k].x, found[0]->corners[k].y);
                    EXPECT_LE(cv::norm(detected - truth.workCorners[static_cast<std::size_t>(m)][k]),
                              cornerTolerance)
                        << name << " marker " << m << " corner " << k;
                }
            } else if (view == "outside") {
                ++checkedOutside;
                EXPECT_TRUE(found.empty()) << name << " marker " << m;
            }
        }
    }
    EXPECT_GT(checkedVisible, 100);
    EXPECT_GT(checkedOutside, 5);
}

// The corners the demo script registers: both markers flat on the table, in table units, 160 apart.
std::array<float, 12> tableVertices(int marker) {
    const float cx = marker == 0 ? -80.0f : 80.0f;
    return {cx - 40, 40, 0, cx - 40, -40, 0, cx + 40, -40, 0, cx + 40, 40, 0};
}

TEST(DemoClip, PosesFromTheScriptsTableCornersAreAcceptedAndTrue) {
    const std::vector<FrameTruth> frames = readClipTruth();
    const MarkerRegistry registry = demoRegistry();
    // One marker's corners fit its pose closely, and the eight corners of both (a board in the
    // table's plane) fit one pose within the default threshold the demo script keeps.
    constexpr double oneMarkerError = 3.0;
    constexpr double scriptThreshold = 2.5;
    int checked = 0;
    for (std::size_t f = 0; f < frames.size(); f += 6) {
        const FrameTruth& truth = frames[f];
        if (truth.views[0] != "visible" || truth.views[1] != "visible") {
            continue;
        }
        char name[64];
        std::snprintf(name, sizeof name, "clip/frame_%04zu.png", f);
        cv::Mat work;
        cv::flip(cv::imread(scenePath(name), cv::IMREAD_COLOR), work, 0);
        DetectionState state;
        ASSERT_EQ(trackMarkers(state, registry, work), TrackingOutcome::ok);
        std::vector<float> model, image;
        for (int m = 0; m < 2; ++m) {
            for (const MarkerDetection& d : state.detectionTable) {
                if (d.markerIndex != m) {
                    continue;
                }
                const std::array<float, 12> vertices = tableVertices(m);
                model.insert(model.end(), vertices.begin(), vertices.end());
                for (const cv::Point2f& corner : d.corners) {
                    image.push_back(corner.x - 320.0f);
                    image.push_back(corner.y - 240.0f);
                }
                // One marker alone gives the table's pose: its origin is 80 units beside the marker.
                float rotation[9], translation[3];
                const float error = estimatePose(4, vertices.data(), image.data() + image.size() - 8, 1000.0,
                                                 {}, rotation, translation);
                EXPECT_GE(error, 0.0f) << name << " marker " << m;
                EXPECT_LT(error, oneMarkerError) << name << " marker " << m;
                const auto mi = static_cast<std::size_t>(m);
                const auto& r = truth.rotation[mi];
                const auto& t = truth.translation[mi];
                const float cx = vertices[0] + 40;
                const cv::Point3f tableOrigin(t[0] - r[0] * cx, t[1] - r[3] * cx, t[2] - r[6] * cx);
                EXPECT_LT(cv::norm(cv::Point3f(translation[0], translation[1], translation[2]) - tableOrigin),
                          0.05 * tableOrigin.z)
                    << name << " marker " << m;
            }
        }
        ASSERT_EQ(model.size(), 24u) << name;
        // Both together (the crate's bind): the eight corners agree on one table.
        float rotation[9], translation[3];
        const float error = estimatePose(8, model.data(), image.data(), 1000.0, {}, rotation, translation);
        EXPECT_GE(error, 0.0f) << name;
        EXPECT_LT(error, scriptThreshold) << name << " both markers";
        ++checked;
    }
    EXPECT_GT(checked, 20);
}

} // namespace
} // namespace tessivo

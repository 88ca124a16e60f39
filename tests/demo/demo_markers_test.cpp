// The two demo markers as the registry loads them: a black border a quarter of the side wide, white
// inside, and no quarter turn of either that the identification could take for another.
#include "demo_test_support.h"

#include "tracking/marker_identification.h"
#include "tracking/marker_registry.h"

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <gtest/gtest.h>

namespace tessivo {
namespace {

using demo_testing::scenePath;

// Works on a clone because a cv::Mat copy shares its pixels; rotating without it could change the
// caller's pattern. Zero turns return a plain copy.
cv::Mat quarterTurns(const cv::Mat& picture, int turns) {
    cv::Mat turned = picture.clone();
    for (int t = 0; t < turns; ++t) {
        cv::rotate(turned, turned, cv::ROTATE_90_CLOCKWISE);
    }
    return turned;
}

// The order is fixed, marker_a at index 0 and marker_b at 1, and the printable sheet test relies
// on it. The check is an EXPECT because gtest's ASSERT macros can't be used in a function that
// returns a value.
std::vector<cv::Mat> loadedPatterns() {
    std::vector<cv::Mat> patterns;
    for (const char* name : {"marker_a.png", "marker_b.png"}) {
        cv::Mat pattern = loadMarkerPattern(scenePath(name).c_str());
        EXPECT_FALSE(pattern.empty()) << name;
        patterns.push_back(pattern);
    }
    return patterns;
}

TEST(DemoMarkers, HaveABlackBorderAroundAWhiteInside) {
    for (const cv::Mat& pattern : loadedPatterns()) {
        // Has to stop the test on a wrong size, since the inner rectangle below is only valid for
        // this one: 16 + 32 + 16 = 64.
        ASSERT_EQ(pattern.size(), cv::Size(64, 64));
        cv::Mat grey;
        // countNonZero accepts single-channel input only, so one channel stands for the picture.
        cv::extractChannel(pattern, grey, 1);
        const cv::Rect inner(16, 16, 32, 32);
        // Blanking the inside of a copy leaves only border pixels to count, while grey keeps the
        // inside for the checks below. A single border pixel above zero fails the test.
        cv::Mat border = grey.clone();
        border(inner).setTo(0);
        EXPECT_EQ(cv::countNonZero(border), 0) << "the border is black";
        const int white = cv::countNonZero(grey(inner) > 128);
        // Of the 1024 inner pixels, more than 256 and fewer than 768 must be brighter than 128.
        EXPECT_GT(white, 32 * 32 / 4) << "enough white inside for the square to show";
        EXPECT_LT(white, 32 * 32 * 3 / 4) << "enough glyph to tell the turns apart";
    }
}

TEST(DemoMarkers, NoTurnOfOneLooksLikeAnotherTurnOrTheOtherMarker) {
    const std::vector<cv::Mat> patterns = loadedPatterns();
    // Well below the identification score, so blur and noise in the camera picture keep them apart.
    constexpr double distinctScore = 0.45;
    double highest = -1.0;
    for (std::size_t a = 0; a < patterns.size(); ++a) {
        for (std::size_t b = 0; b < patterns.size(); ++b) {
            for (int turn = 0; turn < 4; ++turn) {
                // A pattern against itself unturned must score 1; skipping it keeps that 1 out of
                // the highest score. The other 14 of the 16 combinations have to stay low.
                if (a == b && turn == 0) {
                    EXPECT_NEAR(matchScore(patterns[a], patterns[b]), 1.0, 1e-9);
                    continue;
                }
                const double score = matchScore(patterns[a], quarterTurns(patterns[b], turn));
                EXPECT_LT(score, distinctScore)
                    << "marker " << a << " against marker " << b << " turned " << turn << " times";
                highest = std::max(highest, score);
            }
        }
    }
    RecordProperty("highest_score", std::to_string(highest));
}

TEST(DemoMarkers, PrintableSheetsAreEightyMillimetresAtThreeHundredDpi) {
    const std::vector<cv::Mat> patterns = loadedPatterns();
    int index = 0;
    for (const char* name : {"marker_a_print.png", "marker_b_print.png"}) {
        const cv::Mat sheet = cv::imread(scenePath(name), cv::IMREAD_COLOR);
        ASSERT_FALSE(sheet.empty()) << name;
        // 80 / 25.4 * 300 is 944.9, rounded to 945; with both margins the sheet is 945 + 2 * 118 =
        // 1181 pixels a side.
        constexpr int side = 945; // 80 mm at 300 dpi
        constexpr int margin = 118;
        ASSERT_EQ(sheet.size(), cv::Size(side + 2 * margin, side + 2 * margin));
        // The printed square is the pattern, scaled.
        cv::Mat printed;
        // Area averaging blends the roughly 15 by 15 sheet pixels behind each pattern pixel,
        // instead of sampling a few of them.
        cv::resize(sheet(cv::Rect(margin, margin, side, side)), printed, cv::Size(64, 64), 0, 0,
                   cv::INTER_AREA);
        EXPECT_GT(matchScore(patterns[static_cast<std::size_t>(index)], printed), 0.95) << name;
        ++index;
    }
}

} // namespace
} // namespace tessivo

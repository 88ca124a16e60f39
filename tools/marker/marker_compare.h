#pragma once
// How alike registered marker patterns are, scored with the correlation the tracker identifies
// with: every pair in each of the four quarter turns, and each pattern against its own turns.
#include <opencv2/core.hpp>

#include <vector>

namespace tessivo::marker_tools {

// Pattern `other` turned by `turns` quarter turns (clockwise), scored against pattern `marker`.
// other == marker with turns 1..3 is a marker against its own turns.
struct PatternScore {
    int marker = 0;
    int other = 0;
    int turns = 0;
    double score = 0.0;
};

// A pair scoring above acceptanceScore - margin can be taken for the other (or the wrong corner
// order) once blur, noise or light bring the true match down towards 0.6.
inline constexpr double defaultSafetyMargin = 0.15;

// The pattern turned by turns quarter turns clockwise.
cv::Mat turnPattern(const cv::Mat& pattern, int turns);

// Scores of every pair (marker < other, turns 0..3) and every own turn (turns 1..3) of 64 x 64
// CV_8UC3 patterns, in that order.
std::vector<PatternScore> comparePatterns(const std::vector<cv::Mat>& patterns);

// True when score is above the acceptance score less margin.
bool tooAlike(double score, double margin);

} // namespace tessivo::marker_tools

/*
 * Makes a grey patch of every pattern in each of its four turns, then correlates the unturned
 * patch of one with the turned patches of another or of itself. Turning and patch making are done
 * once per pattern, before any score is taken. tooAlike is a separate step that the caller applies
 * to the scores.
 */
#include "tools/marker/marker_compare.h"

#include "tracking/grey_patch.h"
#include "tracking/marker_identification.h"

#include <opencv2/core.hpp>

namespace tessivo::marker_tools {

// The clone keeps the caller's pixels unturned, since Mat copies share them. Negative turns wrap
// round: -1 becomes 3.
cv::Mat turnPattern(const cv::Mat& pattern, int turns) {
    cv::Mat out = pattern.clone();
    for (int i = 0; i < ((turns % 4) + 4) % 4; ++i) {
        cv::rotate(out, out, cv::ROTATE_90_CLOCKWISE);
    }
    return out;
}

std::vector<PatternScore> comparePatterns(const std::vector<cv::Mat>& patterns) {
    // Grey patches of every turn, built as identification builds them.
    std::vector<std::array<GreyPatch, 4>> grey(patterns.size());
    for (std::size_t i = 0; i < patterns.size(); ++i) {
        for (int t = 0; t < 4; ++t) {
            makeGreyPatch(turnPattern(patterns[i], t), grey[i][static_cast<std::size_t>(t)]);
        }
    }
    std::vector<PatternScore> scores;
    const int n = static_cast<int>(patterns.size());
    for (int a = 0; a < n; ++a) {
        for (int b = a + 1; b < n; ++b) {
            for (int t = 0; t < 4; ++t) {
                scores.push_back({a, b, t, greyPatchCorrelation(grey[a][0], grey[b][static_cast<std::size_t>(t)])});
            }
        }
    }
    // Turn 0 is left out: it would compare a pattern with itself.
    for (int a = 0; a < n; ++a) {
        for (int t = 1; t < 4; ++t) {
            scores.push_back({a, a, t, greyPatchCorrelation(grey[a][0], grey[a][static_cast<std::size_t>(t)])});
        }
    }
    return scores;
}

bool tooAlike(double score, double margin) {
    return score > acceptanceScore - margin;
}

} // namespace tessivo::marker_tools

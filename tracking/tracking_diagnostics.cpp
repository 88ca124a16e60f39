/*
 * Repeats the candidate search on one picture and scores its quads against the registered
 * patterns. The search yields quads and levels as parallel lists. Each quad is then warped in four
 * rotations, turned into grey patches and correlated, keeping the best match.
 */
#include "tracking/tracking_diagnostics.h"

#include "tracking/grey_patch.h"
#include "tracking/patch_warp.h"

#include <opencv2/imgproc.hpp>

namespace tessivo {

std::vector<CandidateDiagnosis> diagnoseCandidates(const cv::Mat& image, const MarkerRegistry& registry,
                                                   bool extended) {
    std::vector<CandidateDiagnosis> out;
    if (image.empty() || image.type() != CV_8UC3) {
        return out;
    }
    // The candidate search the tracking step runs, with the level of each quad.
    SquareCandidates found;
    if (extended) {
        cv::Mat grey;
        cv::cvtColor(image, grey, cv::COLOR_BGR2GRAY);
        found = findExtendedSquareCandidates(grey);
    } else if ((image.cols & ~1) > 0 && (image.rows & ~1) > 0) {
        // Reached only when both sides round down to at least 2; a picture 1 pixel wide gives 0,
        // so found stays empty.
        cv::Mat smoothed;
        smoothedGreyPicture(image, smoothed);
        found = squaresOfSmoothedGrey(smoothed, false);
    }
    const std::vector<Quad>& candidates = found.quads;
    const std::vector<int>& levels = found.levels;
    cv::Mat patch;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        CandidateDiagnosis d;
        d.corners = candidates[i];
        d.level = i < levels.size() ? levels[i] : 0;
        for (int rotation = 0; rotation < 4; ++rotation) {
            warpCandidate(image, toQuadF(candidates[i]), rotation, patch);
            GreyPatch grey;
            // When all four rotations fail here, the quad is still listed, with bestMarker at -1.
            if (!makeGreyPatch(patch, grey)) {
                continue;
            }
            for (int m = 0; m < registry.count(); ++m) {
                const double score = greyPatchCorrelation(registry.entries[static_cast<std::size_t>(m)].grey, grey);
                // The first score counts even when negative, although bestScore starts at 0; on a
                // tie the earlier rotation and marker stay.
                if (d.bestMarker < 0 || score > d.bestScore) {
                    d.bestMarker = m;
                    d.bestRotation = rotation;
                    d.bestScore = score;
                }
            }
        }
        out.push_back(d);
    }
    return out;
}

} // namespace tessivo

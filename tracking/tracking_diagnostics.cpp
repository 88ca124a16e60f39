#include "tracking/tracking_diagnostics.h"

#include "tracking/grey_patch.h"
#include "tracking/patch_warp.h"

namespace tessivo {

std::vector<CandidateDiagnosis> diagnoseCandidates(const cv::Mat& image, const MarkerRegistry& registry,
                                                   bool extended) {
    std::vector<CandidateDiagnosis> out;
    if (image.empty() || image.type() != CV_8UC3) {
        return out;
    }
    std::vector<int> levels;
    const std::vector<Quad> candidates = collectSquareCandidates(image, extended, &levels);
    cv::Mat patch;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        CandidateDiagnosis d;
        d.corners = candidates[i];
        d.level = i < levels.size() ? levels[i] : 0;
        for (int rotation = 0; rotation < 4; ++rotation) {
            warpCandidate(image, toQuadF(candidates[i]), rotation, patch);
            GreyPatch grey;
            if (!makeGreyPatch(patch, grey)) {
                continue;
            }
            for (int m = 0; m < registry.count(); ++m) {
                const double score = greyPatchCorrelation(registry.entries[static_cast<std::size_t>(m)].grey, grey);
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

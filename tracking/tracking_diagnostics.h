#pragma once
// What the tracker saw in a frame, for the tracking view: every square candidate with the
// threshold level that found it and its best score against the registered patterns, even when
// that score is too low to identify it. Computed on demand, apart from the tracking step, so it
// changes nothing that is tracked.
#include "tracking/marker_registry.h"
#include "tracking/square_detection.h"

#include <opencv2/core.hpp>

#include <vector>

namespace tessivo {

struct CandidateDiagnosis {
    Quad corners{}; // work-image pixels, as the candidate search found them (before refinement)
    int level = 0;  // 1 ... 3 (threshold 51, 102, 153); negative for a second chance of that level
    int bestMarker = -1; // the registered pattern that scores highest, whatever the score
    int bestRotation = 0;
    double bestScore = 0.0;
};

// The candidates of image (CV_8UC3, work-image orientation) with their levels and best matches;
// extended: the search refinement uses (config.lua's refineMarkers).
std::vector<CandidateDiagnosis> diagnoseCandidates(const cv::Mat& image, const MarkerRegistry& registry,
                                                   bool extended);

} // namespace tessivo

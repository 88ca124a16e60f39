#pragma once
// The tracking view: what the tracker found in a frame, drawn over the camera picture
// (-trackingview, the T key) and written as text lines to standard error (-trackinglog). It reads
// the frame's detections and bindings and recomputes the candidates apart from the tracking step,
// so it changes nothing that is tracked.
#include "figure/binding.h"
#include "tracking/marker_identification.h"
#include "tracking/tracking_diagnostics.h"

#include <opencv2/core.hpp>

#include <string>
#include <vector>

namespace tessivo {

// What one frame's tracking came to.
struct TrackingObservation {
    long frame = 0;
    std::vector<CandidateDiagnosis> candidates;
    std::vector<MarkerDetection> detections; // the published table, in its order
    std::vector<int> detectionLevels;        // the candidate level of each detection (0: not matched)
    std::vector<BindingRecord> bindings;
    double poseErrorThreshold = 0.0;
};

// Gathers the observation of the frame: candidates of work (CV_8UC3, rows bottom-up), the
// published detections and the bindFigure calls of main.
TrackingObservation observeTracking(long frame, const cv::Mat& work, const MarkerRegistry& registry,
                                    bool extendedSearch, const DetectionState& detection,
                                    const std::vector<BindingRecord>& bindings, double poseErrorThreshold);

// The observation as text lines, each starting with "tracking frame=N ".
std::vector<std::string> trackingLogLines(const TrackingObservation& observation);

// Draws the observation over picture, the background picture (top row first; the work image
// flipped): candidates with their level and best score, identified markers with id, score and
// corner order, and one line per bound figure with its pose error.
void drawTrackingView(cv::Mat& picture, const TrackingObservation& observation);

} // namespace tessivo

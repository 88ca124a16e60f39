#pragma once
// The process-wide tracking state: the marker registry, the pose-error threshold and the frame's
// detection tables. The script's marker commands, the frame cycle and figure binding share it.
#include "tracking/marker_identification.h"
#include "tracking/marker_registry.h"

#include <opencv2/core.hpp>

namespace tessivo {

// Everything tracking keeps between calls for the running program.
struct TrackingContext {
    MarkerRegistry registry;
    // Largest pose error figure binding accepts (errors e with 0 <= e < threshold pass).
    double poseErrorThreshold = defaultPoseErrorThreshold;
    DetectionState detection;
    // Figure binding keeps the nearer of two equally good mirror poses (config.lua's stablePoses).
    bool stablePoses = true;
    // config.lua's `refineMarkers`: the extra candidate search and sub-pixel corners (false: the fixed
    // three-level search with whole-pixel corners).
    bool refineMarkers = true;
};

// The program's one tracking context (created on first use, lives until exit).
TrackingContext& trackingContext();

// The frame cycle's tracking step on the program's context; detectionError means the caller must
// raise "marker detection error". The context's refineMarkers chooses the detection.
TrackingOutcome trackMarkers(const cv::Mat& workImage);

} // namespace tessivo

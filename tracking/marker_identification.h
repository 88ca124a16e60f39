#pragma once
// Identification of square candidates against the registered patterns, and the per-frame tracking
// step that publishes the frame's detections and steadies the corners of markers that barely moved.
#include "tracking/detection_options.h"
#include "tracking/marker_registry.h"
#include "tracking/patch_warp.h"
#include "tracking/square_detection.h"

#include <opencv2/core.hpp>

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

namespace tessivo {

// A candidate is identified only by a score strictly above this.
inline constexpr double acceptanceScore = 0.6;
// Corner movement (sum of |dx| + |dy| over the four corners) from which measured corners replace
// the corners last accepted for a marker.
inline constexpr double steadyingDistance = 20.0;

// One identified marker square of the current frame.
struct MarkerDetection {
    // Work-image pixels, to a fraction of a pixel when refined (whole pixels otherwise); corner k maps
    // onto pattern corner k (0 top-left, 1 bottom-left, 2 bottom-right, 3 top-right of the picture as
    // its file shows it).
    QuadF corners{};
    // True when steadying replaced corners by the ones last accepted; measuredCorners then holds
    // the corners found in this frame (a pose from several markers takes these: corners accepted in
    // different frames do not fit one pose).
    bool steadied = false;
    QuadF measuredCorners{};
    // The registered 3D position of each corner, filled in by trackMarkers.
    std::array<MarkerVertex, 4> vertices{};
    // Registry index of the matched pattern.
    int markerIndex = -1;
    // Correlation of the winning match, in (0.6, 1].
    double score = 0.0;
};

// The corners and score last accepted for one marker.
struct MarkerHistoryEntry {
    QuadF corners{};
    double score = 0.0;
};

// The tracking step's published tables.
struct DetectionState {
    // This frame's detections in candidate order; meaningful while hasDetectionTable is true.
    std::vector<MarkerDetection> detectionTable;
    // False before the first tracking step, after freeDetectionTable and after a failed step.
    bool hasDetectionTable = false;
    // Number of records of the last step; it keeps its value when the table is freed.
    int detectionCount = 0;
    // Last accepted detection per registry slot, for the whole run.
    std::array<MarkerHistoryEntry, maxMarkers> markerHistory{};
    // Number of tracking steps run so far (the first step is step 1).
    std::uint64_t trackingStep = 0;
    // Per registry slot: the step from which the marker has been seen in every step, 0 while it is
    // not seen. It restarts exactly where steadying takes a sighting as measured.
    std::array<std::uint64_t, maxMarkers> seenSinceStep{};
};

// The best match of one candidate: markerIndex -1 when nothing scored above 0.6.
struct CandidateMatch {
    int markerIndex = -1;
    int rotation = 0;
    double score = 0.0;
};

// Correlation coefficient of the grey forms of pattern and patch (CV_8UC3 pictures of equal size):
// the value of cv::matchTemplate with TM_CCOEFF_NORMED. 0.0 when either has zero area, the sizes or
// types differ, or either is of one flat grey.
double matchScore(const cv::Mat& pattern, const cv::Mat& patch);

// Picks the best (rotation, pattern) pair for the four grey rotations of one candidate: rotation first,
// then pattern, a strictly higher score replacing the best so far, starting from 0.6.
CandidateMatch bestMatch(const std::array<GreyPatch, 4>& rotations, const MarkerRegistry& registry);

// Identifies every square candidate of image. Returns the records of identified candidates in
// candidate order (vertices unset) and stores their number in detectionCount; returns none when
// memory runs out (detectionCount then holds the number found, or is unchanged when the candidates
// themselves could not be held). An empty image or one that is not CV_8UC3 has no detections.
// options.refineMarkers adds the extra candidate search and the corner refinement.
std::optional<std::vector<MarkerDetection>> detectMarkers(const cv::Mat& image, const MarkerRegistry& registry,
                                                          int& detectionCount,
                                                          const DetectionOptions& options = {});

// Result of one tracking step.
enum class TrackingOutcome {
    ok,
    // No table although the count is positive: the frame cycle raises "marker detection error".
    detectionError,
};

// The per-frame step on a work image (CV_8UC3 blue-green-red, rows bottom-up, viewport size):
// publishes the detection table and count, copies each marker's registered vertices into its
// records and steadies the best record of each marker against markerHistory.
TrackingOutcome trackMarkers(DetectionState& state, const MarkerRegistry& registry, const cv::Mat& workImage,
                             const DetectionOptions& options = {});

// Steadies the detections of one frame against the history (part of trackMarkers, on its own for tests):
// the best record of a marker whose corners moved less than 20 (sum of |dx| + |dy|, in floating point)
// from the accepted ones takes the accepted corners.
// With holdRadius finite, the accepted corners are kept only while every corner also lies within
// holdRadius (pixels, in x and in y) of its accepted position.
void steadyDetections(std::vector<MarkerDetection>& detections, int registeredCount,
                      std::array<MarkerHistoryEntry, maxMarkers>& history,
                      float holdRadius = std::numeric_limits<float>::infinity());

// Counts one tracking step and updates seenSinceStep from the steadied history (part of trackMarkers).
void noteSightings(DetectionState& state, int registeredCount);

// Frees the frame's table at the end of the frame; the count keeps its value.
void freeDetectionTable(DetectionState& state);

} // namespace tessivo

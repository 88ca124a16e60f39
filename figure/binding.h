#pragma once
// Figure binding: puts a figure on the best detections of the markers it names, estimates the pose
// from their corners, and lists the figure for drawing when the pose is good enough (or holds the
// previous good pose for one frame when it is not).
#include "tracking/camera_geometry.h"
#include "tracking/marker_identification.h"
#include "tracking/pose_estimation.h"

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace tessivo {

// The pose estimator binding calls (the signature of estimatePose; trace is never null).
using PoseEstimator = std::function<float(int pointCount, const float* objectPoints, const float* imagePoints,
                                          double focalLength, const PoseTermination& criteria,
                                          float* rotation, float* translation, PoseSolveTrace* trace)>;

// What binding reads from the frame: detections, registry size, threshold and camera model.
struct BindingInputs {
    const DetectionState* detection = nullptr; // null or no table: no marker is detected
    int registeredMarkers = 0;
    double poseErrorThreshold = 2.5;
    PictureCamera camera; // the camera of the picture the corners were found in
    PoseEstimator estimate;
    // Between two equally good mirror solutions, keep the one nearer the pose accepted before.
    bool stablePoses = true;
};

// The criteria binding passes to pose estimation: stop on 150 passes or accuracy 0.00001.
inline constexpr PoseTermination bindingCriteria{terminateAtPassLimit | terminateOnConvergence, 150, 0.00001};

// The inputs of the running program: the tracking context, the camera model and estimatePose.
BindingInputs currentBindingInputs();

// Binds figure figureIndex to the markers markerIndices with the program's inputs. Returns the
// accepted pose error, the held previous error, or -1 (bad figure or marker index, no detection of
// any named marker, a rejected pose after a rejection). Appends the figure to the draw list when
// it returns a pose error.
double bindFigure(std::int32_t figureIndex, std::span<const std::int32_t> markerIndices);

// The same with explicit inputs (tests and benchmarks). estimatedError, when given, gets the pose
// error the estimation gave this call (accepted or not), or -1 when no pose was estimated.
double bindFigureWith(std::int32_t figureIndex, std::span<const std::int32_t> markerIndices,
                      const BindingInputs& inputs, double* estimatedError = nullptr);

// One bindFigure call of the current frame, for the tracking view.
struct BindingRecord {
    std::int32_t figure = -1;
    std::vector<std::int32_t> markers;
    double estimatedError = -1.0; // this frame's estimate, -1 when no named marker was detected
    double result = -1.0;         // what bindFigure returned
};

// The bindFigure calls since the last clearFrameBindings, in call order.
const std::vector<BindingRecord>& frameBindings();

// Forgets the frame's calls (the frame cycle does it when it empties the draw list).
void clearFrameBindings();

// Index into detection.detectionTable of the best detection of marker (highest score, the earliest
// among equal scores, scores above 0 only), or -1.
int pickDetection(const DetectionState* detection, int marker);

} // namespace tessivo

#pragma once
// Keeps a tracked pose from flipping to its mirror image. A square seen small or nearly face-on has two
// poses that explain its corners almost equally well; where the coplanar solver found both in front of
// the camera with errors this close, the one nearer in rotation to the pose accepted for the same
// binding while its markers stayed in view is taken.
#include "tracking/marker_identification.h"
#include "tracking/pose_estimation.h"

#include <cstdint>
#include <span>
#include <vector>

namespace tessivo {

// The two solutions count as equally good while the worse error is below this multiple of the better.
inline constexpr float mirrorErrorRatio = 2.0f;

// The pose last accepted for one binding (one figure on one set of detected markers).
struct PoseMemory {
    // Registry indices of the detected markers the pose came from, in binding order; empty: no pose.
    std::vector<std::int32_t> markers;
    // The tracking step in which it was accepted.
    std::uint64_t step = 0;
    float rotation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
};

// True when memory holds a pose of exactly these markers and every one of them has been in view in
// every tracking step since that pose was accepted.
bool poseMemoryHolds(const PoseMemory& memory, std::span<const std::int32_t> markers, const DetectionState& state);

// Stores an accepted pose of markers, made in tracking step step.
void rememberPose(PoseMemory& memory, std::vector<std::int32_t> markers, std::uint64_t step, const float* rotation);

// Angle in degrees of the rotation that carries rotation a into rotation b (row-major 3 x 3 each).
float rotationAngleDegrees(const float* a, const float* b);

// Index (0 or 1) into trace.solutions of the solution nearest to previousRotation, when both are in
// front of the camera with errors within mirrorErrorRatio of each other; -1 otherwise (the solver's
// own choice stands).
int stableSolutionIndex(const PoseSolveTrace& trace, const float* previousRotation);

} // namespace tessivo

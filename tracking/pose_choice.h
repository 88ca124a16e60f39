#pragma once
// Keeps a tracked pose from flipping to its mirror image. A square seen small or nearly face-on has two
// poses that explain its corners almost equally well. Where the coplanar solver found both in front of
// the camera with errors this close, the one nearer in rotation to the pose last accepted for the same
// binding, while its markers stayed in view, is taken.
#include "tracking/marker_identification.h"
#include "tracking/pose_estimation.h"

#include <cstdint>
#include <span>
#include <vector>

namespace tessivo {

// The two solutions count as equally good while the worse error is at most this multiple of the
// better plus the floor: errors of a few tenths of a pixel are corner noise and tell the two apart no
// better than chance in one frame.
inline constexpr float mirrorErrorRatio = 2.0f;
inline constexpr float mirrorErrorFloorPixels = 0.3f;
// Over several frames they do: the evidence against the remembered side is the sum of how much larger
// its solution's error was than the mirror's, each earlier frame weighing mirrorEvidenceDecay times
// less; past mirrorEvidenceLimit pixels the error rule decides again.
inline constexpr float mirrorEvidenceDecay = 0.8f;
inline constexpr float mirrorEvidenceLimit = 0.5f;

// The pose last accepted for one binding (one figure on one set of detected markers).
struct PoseMemory {
    // Registry indices of the detected markers the pose came from, in binding order; empty: none.
    std::vector<std::int32_t> markers;
    // The tracking step in which it was accepted, and its rotation (row-major).
    std::uint64_t step = 0;
    float rotation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    // Evidence against the side this pose lies on (pixels; negative: evidence for it).
    float mirrorEvidence = 0.0f;
};

// The choice between the two solutions of one frame.
struct MirrorChoice {
    // Index (0 or 1) into the trace's solutions, or -1: the solver's own choice stands.
    int index = -1;
    // The evidence to remember with the pose accepted now.
    float evidence = 0.0f;
};

// True when memory holds a pose of exactly these markers and every one of them has been in view in
// every tracking step since that pose was accepted.
bool poseMemoryHolds(const PoseMemory& memory, std::span<const std::int32_t> markers, const DetectionState& state);

// Stores a pose of markers accepted in tracking step step, with the evidence its choice left.
void rememberPose(PoseMemory& memory, std::vector<std::int32_t> markers, std::uint64_t step, const float* rotation,
                  float evidence);

// Angle in degrees of the rotation that carries rotation a into rotation b (row-major 3 x 3 each).
float rotationAngleDegrees(const float* a, const float* b);

// With both solutions in front of the camera and errors as close as mirrorErrorRatio and
// mirrorErrorFloorPixels allow, the solution nearer to the remembered rotation, unless the evidence
// against that side has passed mirrorEvidenceLimit; otherwise the solver's own choice (index -1).
MirrorChoice chooseMirrorSolution(const PoseSolveTrace& trace, const PoseMemory& memory);

} // namespace tessivo

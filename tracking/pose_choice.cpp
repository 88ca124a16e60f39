/*
 * Settles which of two coplanar pose solutions to take by their rotation distance from a
 * remembered pose. chooseMirrorSolution does not check that the memory still applies;
 * poseMemoryHolds answers that. The evidence it returns re-enters the next choice once
 * rememberPose has stored it.
 */
#include "tracking/pose_choice.h"

#include <algorithm>
#include <cmath>

namespace tessivo {

bool poseMemoryHolds(const PoseMemory& memory, std::span<const std::int32_t> markers, const DetectionState& state) {
    if (memory.markers.empty() || memory.step == 0 || !std::equal(memory.markers.begin(), memory.markers.end(),
                                                                  markers.begin(), markers.end())) {
        return false;
    }
    for (const std::int32_t marker : markers) {
        if (marker < 0 || marker >= maxMarkers) {
            return false;
        }
        const std::uint64_t since = state.seenSinceStep[static_cast<std::size_t>(marker)];
        // With memory.step 7, a marker seen since step 7 passes and one seen since step 8 fails.
        if (since == 0 || since > memory.step) {
            return false;
        }
    }
    return true;
}

void rememberPose(PoseMemory& memory, std::vector<std::int32_t> markers, std::uint64_t step, const float* rotation,
                  float evidence) {
    memory.markers = std::move(markers);
    memory.mirrorEvidence = evidence;
    memory.step = step;
    std::copy(rotation, rotation + 9, memory.rotation);
}

float rotationAngleDegrees(const float* a, const float* b) {
    // trace(A^T B) = 1 + 2 cos(angle) for rotations A and B.
    double traceOfProduct = 0.0;
    for (int e = 0; e < 9; ++e) {
        traceOfProduct += static_cast<double>(a[e]) * static_cast<double>(b[e]);
    }
    // Rounding can push the cosine of equal rotations just past 1, where acos returns NaN.
    const double cosine = std::clamp((traceOfProduct - 1.0) / 2.0, -1.0, 1.0);
    return static_cast<float>(std::acos(cosine) * 180.0 / M_PI);
}

MirrorChoice chooseMirrorSolution(const PoseSolveTrace& trace, const PoseMemory& memory) {
    if (!trace.coplanarSolver || trace.chosenSolution == 0) {
        return {};
    }
    const PoseSolution* solutions = trace.solutions;
    // Written as negated >= so that NaN errors are turned away along with negative ones.
    if (!solutions[0].inFront || !solutions[1].inFront || !(solutions[0].error >= 0.0f) ||
        !(solutions[1].error >= 0.0f)) {
        return {};
    }
    const float better = std::min(solutions[0].error, solutions[1].error);
    const float worse = std::max(solutions[0].error, solutions[1].error);
    // With a better error of 0.2 the limit is 2 * 0.2 + 0.3 = 0.7 pixels.
    if (!(worse <= mirrorErrorRatio * better + mirrorErrorFloorPixels)) {
        return {}; // clearly apart: the error rule decides
    }
    const int near = rotationAngleDegrees(solutions[0].rotation, memory.rotation) <=
                             rotationAngleDegrees(solutions[1].rotation, memory.rotation)
                         ? 0
                         : 1;
    // Remembered evidence 0.3 with errors 0.6 near and 0.2 far gives 0.24 + 0.4 = 0.64, past the
    // limit of 0.5.
    const float evidence = mirrorEvidenceDecay * memory.mirrorEvidence + solutions[near].error -
                           solutions[1 - near].error;
    if (!(evidence <= mirrorEvidenceLimit)) {
        return {}; // the remembered side has been the worse one for too long
    }
    // The lower bound keeps a long run of good frames from piling up credit that would delay a
    // later switch.
    return {near, std::max(evidence, -mirrorEvidenceLimit)};
}

} // namespace tessivo

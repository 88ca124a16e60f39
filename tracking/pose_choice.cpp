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
        if (since == 0 || since > memory.step) {
            return false;
        }
    }
    return true;
}

void rememberPose(PoseMemory& memory, std::vector<std::int32_t> markers, std::uint64_t step, const float* rotation) {
    memory.markers = std::move(markers);
    memory.step = step;
    std::copy(rotation, rotation + 9, memory.rotation);
}

float rotationAngleDegrees(const float* a, const float* b) {
    // trace(A^T B) = 1 + 2 cos(angle) for rotations A and B.
    double traceOfProduct = 0.0;
    for (int e = 0; e < 9; ++e) {
        traceOfProduct += static_cast<double>(a[e]) * static_cast<double>(b[e]);
    }
    const double cosine = std::clamp((traceOfProduct - 1.0) / 2.0, -1.0, 1.0);
    return static_cast<float>(std::acos(cosine) * 180.0 / M_PI);
}

int stableSolutionIndex(const PoseSolveTrace& trace, const float* previousRotation) {
    if (!trace.coplanarSolver || trace.chosenSolution == 0) {
        return -1;
    }
    const PoseSolution& first = trace.solutions[0];
    const PoseSolution& second = trace.solutions[1];
    if (!first.inFront || !second.inFront || !(first.error >= 0.0f) || !(second.error >= 0.0f)) {
        return -1;
    }
    const float better = std::min(first.error, second.error);
    const float worse = std::max(first.error, second.error);
    if (!(worse <= mirrorErrorRatio * better)) {
        return -1; // clearly apart (a zero error with a non-zero one counts as apart)
    }
    return rotationAngleDegrees(first.rotation, previousRotation) <=
                   rotationAngleDegrees(second.rotation, previousRotation)
               ? 0
               : 1;
}

} // namespace tessivo

#pragma once
// A last polish of a pose found by the coplanar solver: its iterations balance the points' image
// vectors, not their distances in the picture, and leave up to twice the rotation error that the
// smallest re-projection error allows on noisy corners.

namespace tessivo {

// Refines rotation (9 floats, row-major) and translation (3 floats) by Gauss-Newton steps on the sum
// of squared distances between the n image points and the projected model points (3 and 2 floats
// each, image points relative to the principal point, focal length f). A step is kept only while
// that sum falls and every point stays in front of the camera, so the result is never worse than
// the start. Returns the number of steps kept.
int refinePose(int n, const float* modelPoints, const float* imagePoints, float f, float* rotation,
               float* translation);

} // namespace tessivo

#pragma once
// A last polish of a pose found by the coplanar solver: its iterations balance the points' image
// vectors, not their distances in the picture, and leave up to twice the rotation error that the
// smallest re-projection error allows on noisy corners.

namespace tessivo {

// Refines rotation (9 floats, row-major) and translation (3 floats) by damped Gauss-Newton
// (Levenberg-Marquardt) steps on the sum of squared distances between the n image points and the projected model points (3 and 2 floats
// each, image points relative to the principal point, focal length f). A step is kept only while
// that sum falls and every point stays in front of the camera, so the result is never worse than
// the start. Returns the number of steps kept.
int refinePose(int n, const float* modelPoints, const float* imagePoints, float f, float* rotation,
               float* translation);

// The mirror-image pose of points in one plane (normal planeNormal in model coordinates): the plane
// turned about the points' centroid so that its normal is reflected about the line of sight to the
// centroid. A plane seen nearly face-on looks almost the same both ways, so the polish of one pose
// need not find the other. Writes the mirror pose; false when the points are not in front of the
// camera or the plane is seen exactly face-on (the mirror is the pose itself).
bool mirrorPlanarPose(int n, const float* modelPoints, const float* planeNormal, const float* rotation,
                      const float* translation, float* mirrorRotation, float* mirrorTranslation);

// True when every model point lies in front of the camera under the pose.
bool inFrontOfCamera(int n, const float* modelPoints, const float* rotation, const float* translation);

} // namespace tessivo

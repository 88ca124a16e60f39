#pragma once
// Pose of a marker from its image corners and registered 3D corners: the coplanar solver that follows
// both mirror solutions for points in one plane (one marker, or a board of markers side by side), and
// the general iteration for points that span space.
#include <vector>

namespace tessivo {

// Termination bits: stop at the pass limit / stop once the largest correction falls below epsilon.
inline constexpr int terminateAtPassLimit = 1;
inline constexpr int terminateOnConvergence = 2;

// When the solvers stop iterating (figure binding uses the defaults).
struct PoseTermination {
    int type = terminateAtPassLimit | terminateOnConvergence;
    int passLimit = 150;
    double epsilon = 0.00001;
};

// One of the two look-alike poses of points in one plane.
struct PoseSolution {
    float rotation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    float translation[3] = {0, 0, 0};
    // Mean re-projection error in pixels (-1 when it could not be formed).
    float error = -1.0f;
    // True when every point lies in front of the camera under this pose (for the pose passed over,
    // under its first estimate when it is the other branch).
    bool inFront = false;
};

// What one call did, for diagnostics, tests and the choice between mirror solutions.
struct PoseSolveTrace {
    // True when the coplanar solver ran, false for the general one.
    bool coplanarSolver = false;
    // Passes run on solution 1 and on solution 2 (the general solver counts into passes[0]).
    int passes[2] = {0, 0};
    // Solution taken by the coplanar solver: 1 or 2 (0 for the general solver).
    int chosenSolution = 0;
    // The coplanar solver's chosen pose (at index chosenSolution - 1) and the look-alike mirror pose
    // it passed over (the other index), both as returned, polished; unset for the general solver.
    PoseSolution solutions[2];
};

// Estimates rotation (9 floats, row-major, unit rows i, j, k = i x j) and translation (3 floats) that
// carry the n model points (3 floats each; point 0 the reference) into camera space, given the n image
// points (2 floats each, relative to the principal point, y up) and the focal length f in pixels.
// Returns the mean re-projection error in pixels, or -1 with the outputs untouched when n < 4, f <= 0,
// an array is missing, or the model points are degenerate (all equal, collinear). Model points in one
// plane (see pointLayout) go to the coplanar solver, others to the general one. trace may be null.
float estimatePose(int n, const float* modelPoints, const float* imagePoints, double focalLength,
                   const PoseTermination& criteria, float* rotation, float* translation,
                   PoseSolveTrace* trace = nullptr);

// Projects n model points with rotation and translation: u = f (r0.X + Tx) / (r2.X + Tz),
// v = f (r1.X + Ty) / (r2.X + Tz), in 32-bit floats. Returns 2n values (u, v per point), or an empty
// vector when memory runs out or an argument is missing.
std::vector<float> projectPoints(int n, const float* modelPoints, double focalLength, const float* rotation,
                                 const float* translation);

} // namespace tessivo

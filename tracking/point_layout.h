#pragma once
// How a set of model points spreads in space, from the singular values of the points about their
// centroid: the pose solver needs points that span a plane, and solves planar and spatial sets
// differently.

namespace tessivo {

enum class PointLayout {
    degenerate, // all in one place or on one line: no pose can be found from them
    planar,     // in one plane, within the tolerance below
    spatial,    // spanning space
};

// A set is planar when its smallest singular value is at most this fraction of the middle one, that
// is when its points stand out of their best plane by at most about 1 % of their spread within it.
// Rounding of vertices registered in a tilted plane stays far below that, and a spatial set that
// flat would make the general solver divide by its thickness.
inline constexpr float planarTolerance = 0.01f;

// The layout of n points (3 floats each). n < 3 or a missing array is degenerate; so are values
// that are not finite.
PointLayout pointLayout(int n, const float* points);

} // namespace tessivo

#pragma once
// Sub-pixel corners of a square candidate: each side is located on the full-resolution grey picture by
// edge samples across it, a robust line is fitted per side, and neighbouring lines meet at the corners.
#include "tracking/square_detection.h"

#include <opencv2/core.hpp>

namespace tessivo {

// Largest distance a refined corner may lie from the corner it started from, for a quad whose shortest
// side is shortestSide pixels: a corner that would move further keeps its starting position.
double largestCornerMove(double shortestSide);

// The outcome of refining one quad.
struct CornerRefinement {
    QuadF corners{};
    // How many corners were refined (0 to 4); the others kept their starting positions.
    int refinedCorners = 0;
    // True when the square is darker than its surround (the edges brighten outward).
    bool darkInside = false;
};

// Refines the corners of quad (positive signed area, pixels of grey) on grey (CV_8UC1). A corner keeps
// its position from quad when either side through it has too few edge samples, when its two sides are
// nearly parallel, when it would move more than largestCornerMove, or when it would leave the picture.
// A degenerate quad, or a grey picture of another type, gives quad unchanged.
CornerRefinement refineCorners(const cv::Mat& grey, const QuadF& quad);

// The corners of refineCorners alone.
QuadF refineQuadCorners(const cv::Mat& grey, const QuadF& quad);

} // namespace tessivo

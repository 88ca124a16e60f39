#pragma once
// Square candidates: the outlines in a camera picture that could be printed square markers.
#include <opencv2/core.hpp>

#include <array>
#include <vector>

namespace tessivo {

// Four corner points of a candidate, in pixels of the input (x right, y with the row number).
using Quad = std::array<cv::Point, 4>;
// Four corner points to a fraction of a pixel, in the same order.
using QuadF = std::array<cv::Point2f, 4>;

// The quad's corners as floating-point points.
QuadF toQuadF(const Quad& quad);

// Smooths, greys and thresholds image (CV_8UC3 blue-green-red) at the levels 51, 102 and 153 and
// returns every outline that passes the shape tests, once, as quads of positive signed area, in
// acceptance order (level by level, contour list order). An odd last column or row is ignored.
std::vector<Quad> findSquareCandidates(const cv::Mat& image);

// Candidates of the extended search.
struct SquareCandidates {
    // The fixed search's candidates first, in its order, then the second chances.
    std::vector<Quad> quads;
    // How many of quads the fixed search found.
    std::size_t fixedCount = 0;
    // The threshold level (1, 2, 3 for 51, 102, 153) that found each quad, negated for a second chance
    // (for the tracking view).
    std::vector<int> levels;
};

// The grey threshold of a candidate level 1 ... 3.
inline constexpr int candidateLevelThreshold(int level) {
    return level * 255 / 5;
}

// The fixed search on grey (the full-resolution CV_8UC1 grey picture; its pyramid step is taken in grey),
// followed by the candidates it misses: an outline rejected there whose polygon has 5 to 8 vertices (a
// rounded or clipped square) or 3 gets the four-corner polygon of its hull, and a quad rejected only for
// its side ratios (a square seen at a grazing angle) is kept while its opposite sides agree within 35 per
// cent. Each added quad passes the other shape tests and the area and duplicate tests.
SquareCandidates findExtendedSquareCandidates(const cv::Mat& grey);

// The three threshold levels on a smoothed grey picture (even-sized CV_8UC1): the fixed search's quads,
// and with extended set the second chances after them.
SquareCandidates squaresOfSmoothedGrey(const cv::Mat& grey, bool extended);

// The smoothed grey picture the thresholds work on: the even-sized part of image (CV_8UC3) through
// one Gaussian pyramid step down and up, then grey. grey becomes CV_8UC1 of that even size.
void smoothedGreyPicture(const cv::Mat& image, cv::Mat& grey);

// True when polygon has 4 vertices, is convex, has no side below 5 pixels and its opposite sides'
// ratios d0/d2 and d1/d3 lie within [0.9, 1.1].
bool isMarkerQuad(const std::vector<cv::Point>& polygon);

// True when polygon (vertices 0..3 for direction +1, 3..0 for -1) coincides with none of the
// collected quads under a cyclic pairing with every corner closer than 5 pixels.
bool isNewSquare(const std::vector<cv::Point>& polygon, const std::vector<Quad>& collected, int direction);

// The acceptance step for one approximated polygon: when it is a marker quad of |signed area| above
// 200 and new, appends it to result in positive winding (reversed when its area is negative).
// Returns true when it was appended.
bool acceptCandidate(const std::vector<cv::Point>& polygon, std::vector<Quad>& result);

// The acceptance of a second-chance quad (4 convex vertices): |signed area| above 200 and new; appended
// in positive winding. Returns true when it was appended.
bool acceptSecondChance(const std::vector<cv::Point>& quad, std::vector<Quad>& result);

// Euclidean distance of a and b.
double pointDistance(cv::Point a, cv::Point b);

// Signed area 1/2 * sum(x[i-1] * y[i] - x[i] * y[i-1]) of the closed polygon; positive for a
// clockwise walk in x-right, y-down pixels.
double signedPolygonArea(const std::vector<cv::Point>& polygon);

} // namespace tessivo

#include "tracking/corner_refinement.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace tessivo {
namespace {

// Refinement passes: the second samples across the sides found by the first, with a shorter reach.
constexpr int passCount = 2;
// Edge samples per side at most, in the first pass (rough lines) and the second; more add time, not accuracy.
constexpr int maxSamplesPerSide[2] = {10, 16};
// Fewest samples a side needs to be fitted.
constexpr int minSamplesPerSide = 4;
// Smallest step across an edge (grey levels between the samples one pixel either side) that counts.
constexpr float minEdgeStep = 6.0f;
// Sides meeting at a smaller angle than asin(0.2), about 11.5 degrees, give no corner.
constexpr double minSideSine = 0.2;
// Samples farther from the fitted line than this many robust deviations (and at least minOutlierDistance)
// are dropped before the line is fitted again.
constexpr double outlierDeviations = 2.5;
constexpr double minOutlierDistance = 0.5;
// Longest profile half-width in pixels.
constexpr int maxReach = 6;

struct Line {
    cv::Point2d point;
    cv::Point2d direction; // unit
};

// Bilinear grey value at (x, y); false outside the centres of the picture's pixels.
inline bool sampleGrey(const cv::Mat& grey, double x, double y, float& value) {
    if (!(x >= 0.0 && y >= 0.0 && x <= grey.cols - 1 && y <= grey.rows - 1)) {
        return false;
    }
    const int x0 = std::min(static_cast<int>(x), grey.cols - 2 < 0 ? 0 : grey.cols - 2);
    const int y0 = std::min(static_cast<int>(y), grey.rows - 2 < 0 ? 0 : grey.rows - 2);
    const float fx = static_cast<float>(x - x0);
    const float fy = static_cast<float>(y - y0);
    const std::uint8_t* row0 = grey.ptr<std::uint8_t>(y0);
    const std::uint8_t* row1 = grey.rows > 1 ? grey.ptr<std::uint8_t>(y0 + 1) : row0;
    const int x1 = grey.cols > 1 ? x0 + 1 : x0;
    const float top = static_cast<float>(row0[x0]) + fx * static_cast<float>(row0[x1] - row0[x0]);
    const float bottom = static_cast<float>(row1[x0]) + fx * static_cast<float>(row1[x1] - row1[x0]);
    value = top + fy * (bottom - top);
    return true;
}

// Total least-squares line through the points whose flag is set; false for fewer than two.
bool fitLine(const std::vector<cv::Point2d>& points, const std::vector<bool>& used, Line& line) {
    double sx = 0, sy = 0;
    int n = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (used[i]) {
            sx += points[i].x;
            sy += points[i].y;
            ++n;
        }
    }
    if (n < 2) {
        return false;
    }
    const cv::Point2d mean(sx / n, sy / n);
    double xx = 0, xy = 0, yy = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (used[i]) {
            const cv::Point2d d = points[i] - mean;
            xx += d.x * d.x;
            xy += d.x * d.y;
            yy += d.y * d.y;
        }
    }
    // Direction of the larger eigenvalue of the scatter matrix.
    const double angle = 0.5 * std::atan2(2.0 * xy, xx - yy);
    line = {mean, {std::cos(angle), std::sin(angle)}};
    return true;
}

using Profile = std::array<float, 2 * maxReach + 3>;

// Grey profiles across one side, sampled along the outward normal.
struct SideSamples {
    std::vector<Profile> profiles;
    std::vector<cv::Point2d> bases; // where each profile crosses the side
    cv::Point2d normal;             // outward, unit
    int reach = 0;                  // profile offsets -reach-1 ... reach+1
    // Sum over the profiles of the steps next to the outline: positive when outward is brighter.
    double polarity = 0.0;
};

// Samples the side from a to b (the quad's inside lies towards centre) with profiles reach pixels
// either side, leaving the corner neighbourhoods out. False when too few profiles lie in the picture.
bool sampleSide(const cv::Mat& grey, cv::Point2d a, cv::Point2d b, cv::Point2d centre, double reach, int maxSamples,
                SideSamples& side) {
    const cv::Point2d along = b - a;
    const double length = std::hypot(along.x, along.y);
    if (!(length >= 2.0 * minSamplesPerSide)) {
        return false;
    }
    const cv::Point2d t = along * (1.0 / length);
    cv::Point2d n(t.y, -t.x);
    if (n.dot((a + b) * 0.5 - centre) < 0) {
        n = -n; // outward
    }
    // The corner neighbourhoods are left out: there the profile meets the neighbouring side.
    const double endGap = std::max(reach, 0.12 * length);
    const double usable = length - 2.0 * endGap;
    const int samples = std::min(maxSamples, static_cast<int>(usable));
    if (samples < minSamplesPerSide) {
        return false;
    }
    const int r = std::clamp(static_cast<int>(std::ceil(reach)), 1, maxReach);
    const int width = 2 * r + 3;
    side.normal = n;
    side.reach = r;
    side.profiles.reserve(static_cast<std::size_t>(samples));
    side.bases.reserve(static_cast<std::size_t>(samples));
    Profile profile{};
    for (int s = 0; s < samples; ++s) {
        const cv::Point2d base = a + t * (endGap + usable * (s + 0.5) / samples);
        bool inside = true;
        for (int j = 0; j < width && inside; ++j) {
            const cv::Point2d p = base + n * static_cast<double>(j - r - 1);
            inside = sampleGrey(grey, p.x, p.y, profile[static_cast<std::size_t>(j)]);
        }
        if (!inside) {
            continue;
        }
        // The outline runs within a pixel or two of the edge, so the samples nearest it tell which way
        // the edge goes; the ends of the profile may lie on other edges (a thin border, a narrow margin).
        const std::size_t middle = static_cast<std::size_t>(r + 1);
        side.polarity += profile[middle + 1] + profile[middle + 2] - profile[middle - 1] - profile[middle - 2];
        side.profiles.push_back(profile);
        side.bases.push_back(base);
    }
    return static_cast<int>(side.profiles.size()) >= minSamplesPerSide;
}

// Fits the side's edge: per profile the sub-pixel peak of the step in the direction of polarity (+1:
// brighter outward), then a robust line. False when too few profiles find the edge.
bool fitSide(const SideSamples& side, float polarity, Line& line) {
    const int r = side.reach;
    const cv::Point2d n = side.normal;
    const std::vector<Profile>& profiles = side.profiles;
    const std::vector<cv::Point2d>& bases = side.bases;
    std::vector<cv::Point2d> edge;
    edge.reserve(profiles.size());
    for (std::size_t s = 0; s < profiles.size(); ++s) {
        const auto& g = profiles[s];
        // Central differences at offsets -r ... r (index j = offset + r + 1).
        float step[2 * maxReach + 1];
        for (int j = 1; j <= 2 * r + 1; ++j) {
            step[j - 1] = polarity * (g[static_cast<std::size_t>(j + 1)] - g[static_cast<std::size_t>(j - 1)]);
        }
        int peak = 1;
        for (int k = 2; k < 2 * r; ++k) {
            if (step[k] > step[peak]) {
                peak = k;
            }
        }
        if (step[peak] < minEdgeStep) {
            continue;
        }
        // Vertex of the parabola through the peak and its neighbours.
        const float left = step[peak - 1], centreStep = step[peak], right = step[peak + 1];
        const float curvature = left - 2.0f * centreStep + right;
        float offset = curvature < 0.0f ? 0.5f * (left - right) / curvature : 0.0f;
        offset = std::clamp(offset, -0.5f, 0.5f);
        edge.push_back(bases[s] + n * (static_cast<double>(peak - r) + offset));
    }
    if (static_cast<int>(edge.size()) < minSamplesPerSide) {
        return false;
    }
    // Robust fit: drop the samples far from the line, fit again.
    std::vector<bool> used(edge.size(), true);
    if (!fitLine(edge, used, line)) {
        return false;
    }
    for (int round = 0; round < 2; ++round) {
        const cv::Point2d normal(-line.direction.y, line.direction.x);
        std::vector<double> distances(edge.size());
        for (std::size_t i = 0; i < edge.size(); ++i) {
            distances[i] = std::fabs((edge[i] - line.point).dot(normal));
        }
        std::vector<double> sorted = distances;
        std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2),
                         sorted.end());
        const double deviation = 1.4826 * sorted[sorted.size() / 2];
        const double limit = std::max(outlierDeviations * deviation, minOutlierDistance);
        int kept = 0;
        for (std::size_t i = 0; i < edge.size(); ++i) {
            used[i] = distances[i] <= limit;
            kept += used[i] ? 1 : 0;
        }
        if (kept < std::max(minSamplesPerSide, static_cast<int>(edge.size()) / 2) || !fitLine(edge, used, line)) {
            return false;
        }
    }
    return true;
}

// Where two side lines meet; false when they are nearly parallel.
bool intersect(const Line& first, const Line& second, cv::Point2d& corner) {
    const double cross = first.direction.x * second.direction.y - first.direction.y * second.direction.x;
    if (std::fabs(cross) < minSideSine) {
        return false;
    }
    const cv::Point2d d = second.point - first.point;
    const double along = (d.x * second.direction.y - d.y * second.direction.x) / cross;
    corner = first.point + first.direction * along;
    return true;
}

double shortestSide(const QuadF& quad) {
    double shortest = 1e300;
    for (std::size_t k = 0; k < 4; ++k) {
        const cv::Point2f d = quad[(k + 1) % 4] - quad[k];
        shortest = std::min(shortest, std::hypot(static_cast<double>(d.x), static_cast<double>(d.y)));
    }
    return shortest;
}

} // namespace

double largestCornerMove(double side) {
    return std::clamp(0.3 * side, 3.0, 8.0);
}

QuadF refineQuadCorners(const cv::Mat& grey, const QuadF& quad) {
    return refineCorners(grey, quad).corners;
}

CornerRefinement refineCorners(const cv::Mat& grey, const QuadF& quad) {
    CornerRefinement outcome;
    outcome.corners = quad;
    if (grey.type() != CV_8UC1 || grey.cols < 2 || grey.rows < 2) {
        return outcome;
    }
    const double side = shortestSide(quad);
    if (!(side >= 2.0 * minSamplesPerSide)) {
        return outcome;
    }
    const double moveLimit = largestCornerMove(side);
    QuadF current = quad;
    bool refined[4] = {false, false, false, false};
    for (int pass = 0; pass < passCount; ++pass) {
        // The first pass reaches far enough for the outline's offset from the edge; the second works
        // close to the lines the first found.
        const double reach = pass == 0 ? std::clamp(0.12 * side + 1.0, 3.0, static_cast<double>(maxReach))
                                       : std::clamp(0.06 * side + 1.0, 2.0, 3.0);
        cv::Point2d centre(0, 0);
        for (const cv::Point2f& c : current) {
            centre += cv::Point2d(c) * 0.25;
        }
        SideSamples sides[4];
        bool sampled[4];
        double polarity = 0.0;
        for (std::size_t k = 0; k < 4; ++k) {
            sampled[k] = sampleSide(grey, cv::Point2d(current[k]), cv::Point2d(current[(k + 1) % 4]), centre,
                                    reach, maxSamplesPerSide[pass], sides[k]);
            polarity += sampled[k] ? sides[k].polarity : 0.0;
        }
        // One polarity for the whole square (dark on bright, or bright on dark): a side whose outline lies
        // inside a thin border would otherwise take the edge of the cells within for its own.
        const float direction = polarity >= 0.0 ? 1.0f : -1.0f;
        if (pass == 0) {
            outcome.darkInside = polarity > 0.0;
        }
        Line lines[4];
        bool found[4];
        for (std::size_t k = 0; k < 4; ++k) {
            found[k] = sampled[k] && fitSide(sides[k], direction, lines[k]);
        }
        QuadF next = current;
        for (std::size_t k = 0; k < 4; ++k) {
            const std::size_t before = (k + 3) % 4; // the side ending at corner k
            cv::Point2d corner;
            if (!found[before] || !found[k] || !intersect(lines[before], lines[k], corner)) {
                continue;
            }
            const cv::Point2d start(quad[k]);
            if (std::hypot(corner.x - start.x, corner.y - start.y) > moveLimit || corner.x < 0 || corner.y < 0 ||
                corner.x > grey.cols - 1 || corner.y > grey.rows - 1) {
                continue;
            }
            next[k] = cv::Point2f(static_cast<float>(corner.x), static_cast<float>(corner.y));
            refined[k] = true;
        }
        current = next;
    }
    for (const bool done : refined) {
        outcome.refinedCorners += done ? 1 : 0;
    }
    outcome.corners = current;
    return outcome;
}

} // namespace tessivo

#include "tracking/square_detection.h"

#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace tessivo {
namespace {

// Number of threshold divisions; the levels are 1 ... divisions - 2 of them.
constexpr int thresholdDivisions = 5;
constexpr int levelCount = thresholdDivisions - 2;
// Smallest |signed area| that is rejected: larger areas pass.
constexpr double minQuadArea = 200.0;
// The same for second chances: squares of 10 to 14 px side still carry a readable pattern once their
// corners are refined.
constexpr double minSecondChanceArea = 100.0;
// Shortest side that passes.
constexpr double minSide = 5.0;
// Allowed deviation of the ratio of opposite sides from 1.
constexpr double maxSideRatioDeviation = 0.1;
// Corners nearer than this count as the same corner.
constexpr double duplicateDistance = 5.0;

// The outlines of the grey picture above one threshold level, in list order.
std::vector<std::vector<cv::Point>> levelContours(const cv::Mat& grey, int level) {
    const int threshold = level * 255 / thresholdDivisions;
    cv::Mat mask;
    cv::threshold(grey, mask, threshold, 255, cv::THRESH_BINARY);
    std::vector<std::vector<cv::Point>> contours;
    cv::findContours(mask, contours, cv::RETR_LIST, cv::CHAIN_APPROX_SIMPLE, cv::Point(0, 0));
    return contours;
}

// False for outlines too small to give an acceptable quad: the polygon's corners are contour
// points, so its area is at most the bounding box's, and it needs 4 of them.
bool canHoldQuad(const std::vector<cv::Point>& contour, double minArea) {
    if (contour.size() < 4) {
        return false;
    }
    const cv::Rect box = cv::boundingRect(contour);
    return static_cast<double>(box.width - 1) * static_cast<double>(box.height - 1) > minArea;
}

// Coarser tolerances, as fractions of the hull's perimeter, tried in turn on the convex hull of an outline
// whose polygon missed four corners.
constexpr double secondChanceTolerances[] = {0.04, 0.06, 0.08};
// Tolerances for an outline whose polygon has only 3 vertices (a corner cut by the approximation).
constexpr double clippedCornerTolerances[] = {0.01, 0.015};
// Opposite-side ratios a second-chance quad may have: a square seen at a grazing angle (a short side
// nearer the camera than the other, or further off the optical axis) differs by more than ten per cent.
constexpr double secondChanceSideRatio = 1.35;

// A pentagon with one corner cut off (by an occluder or the approximation) as the quad whose corner lies
// where the two sides next to the shortest edge meet. False when those sides do not meet beyond it.
bool uncutCorner(const std::vector<cv::Point>& pentagon, std::vector<cv::Point>& quad) {
    std::size_t shortest = 0;
    for (std::size_t i = 1; i < 5; ++i) {
        if (pointDistance(pentagon[i], pentagon[(i + 1) % 5]) <
            pointDistance(pentagon[shortest], pentagon[(shortest + 1) % 5])) {
            shortest = i;
        }
    }
    const cv::Point2d a0 = pentagon[(shortest + 4) % 5], a1 = pentagon[shortest];
    const cv::Point2d b0 = pentagon[(shortest + 2) % 5], b1 = pentagon[(shortest + 1) % 5];
    const cv::Point2d da = a1 - a0, db = b1 - b0;
    const double cross = da.x * db.y - da.y * db.x;
    if (std::fabs(cross) < 1e-9) {
        return false;
    }
    const cv::Point2d d = b0 - a0;
    const double along = (d.x * db.y - d.y * db.x) / cross; // 1 at a1, beyond it above 1
    const double alongB = (d.x * da.y - d.y * da.x) / cross;
    if (along < 1.0 || alongB < 1.0 || along > 2.0 || alongB > 2.0) {
        return false;
    }
    const cv::Point2d corner = a0 + da * along;
    quad.clear();
    for (std::size_t k = 0; k < 5; ++k) {
        const std::size_t i = (shortest + 2 + k) % 5; // from b0 on, around to a1
        if (i == shortest) {
            quad.emplace_back(cvRound(corner.x), cvRound(corner.y));
        } else if (i != (shortest + 1) % 5) {
            quad.push_back(pentagon[i]);
        }
    }
    return quad.size() == 4;
}

// The four-corner polygon of the hull of contour: its 2 % polygon when that has four vertices, a pentagon
// with its cut corner restored, or else the first of the tolerances that gives four vertices.
bool hullQuad(const std::vector<cv::Point>& contour, const double* tolerances, std::size_t count,
              std::vector<cv::Point>& quad) {
    std::vector<cv::Point> hull;
    cv::convexHull(contour, hull);
    if (hull.size() < 4) {
        return false;
    }
    const double perimeter = cv::arcLength(hull, true);
    cv::approxPolyDP(hull, quad, 0.02 * perimeter, true);
    if (quad.size() == 4) {
        return true;
    }
    if (quad.size() == 5) {
        const std::vector<cv::Point> pentagon = quad;
        if (uncutCorner(pentagon, quad)) {
            return true;
        }
    }
    for (std::size_t i = 0; i < count; ++i) {
        cv::approxPolyDP(hull, quad, tolerances[i] * perimeter, true);
        if (quad.size() <= 4) {
            return quad.size() == 4;
        }
    }
    return false;
}

// True when the opposite sides of the 4-vertex polygon agree within secondChanceSideRatio.
bool sidesRoughlyAgree(const std::vector<cv::Point>& quad) {
    double side[4];
    for (std::size_t i = 0; i < 4; ++i) {
        side[i] = pointDistance(quad[i], quad[(i + 1) % 4]);
    }
    const auto agree = [](double a, double b) {
        return b > 0.0 && a / b <= secondChanceSideRatio && b / a <= secondChanceSideRatio;
    };
    return agree(side[0], side[2]) && agree(side[1], side[3]);
}

// A second chance for an outline the fixed search rejected: its polygon with 5 to 8 vertices (a rounded
// or clipped square), or 3 (a corner lost), becomes the four-corner polygon of the outline's hull; a
// quad rejected only for its side ratios is kept when the ratios stay within secondChanceSideRatio.
// The result must still pass the shape tests with that ratio bound.
bool secondChanceQuad(const std::vector<cv::Point>& contour, const std::vector<cv::Point>& polygon,
                      std::vector<cv::Point>& quad) {
    const std::size_t vertices = polygon.size();
    bool found = false;
    if (vertices >= 5 && vertices <= 8) {
        found = hullQuad(contour, secondChanceTolerances, std::size(secondChanceTolerances), quad);
    } else if (vertices == 3) {
        found = hullQuad(contour, clippedCornerTolerances, std::size(clippedCornerTolerances), quad);
    } else if (vertices == 4) {
        quad = polygon;
        found = true;
    }
    if (!found || !cv::isContourConvex(quad) || !sidesRoughlyAgree(quad)) {
        return false;
    }
    for (std::size_t i = 0; i < 4; ++i) {
        if (pointDistance(quad[i], quad[(i + 1) % 4]) < minSide) {
            return false;
        }
    }
    return true;
}

} // namespace

namespace {

// One Gaussian pyramid step down and up over the even-sized picture even, in bands of rows in parallel;
// finish(smoothedRows, out) turns each band's kept rows into the matching rows of out. Each band carries
// 8 extra rows on either side, so its kept rows see the same neighbours as in one pass over the picture.
template <typename Finish> void bandedPyramidStep(const cv::Mat& even, cv::Mat& out, Finish finish) {
    const int width = even.cols;
    const int height = even.rows;
    constexpr int bandPadding = 8;
    const int bands = std::clamp(height / 64, 1, 8);
    const int bandRows = ((height + bands - 1) / bands + 3) & ~3;
    cv::parallel_for_(cv::Range(0, bands), [&](const cv::Range& range) {
        cv::Mat half;
        cv::Mat smoothed;
        for (int b = range.start; b < range.end; ++b) {
            const int first = b * bandRows;
            const int last = std::min(height, first + bandRows);
            if (first >= last) {
                continue;
            }
            const int from = std::max(0, first - bandPadding);
            const int to = std::min(height, last + bandPadding);
            const cv::Mat band = even.rowRange(from, to);
            cv::pyrDown(band, half, cv::Size(width / 2, (to - from) / 2));
            cv::pyrUp(half, smoothed, cv::Size(width, to - from));
            cv::Mat kept = out.rowRange(first, last);
            finish(smoothed.rowRange(first - from, last - from), kept);
        }
    });
}

} // namespace

void smoothedGreyPicture(const cv::Mat& image, cv::Mat& grey) {
    const int width = image.cols & ~1;
    const int height = image.rows & ~1;
    grey.create(height, width, CV_8UC1);
    if (width <= 0 || height <= 0) {
        return;
    }
    // An odd last column is cut off by a copy so that no filter can read it.
    const cv::Mat even =
        (width == image.cols) ? image.rowRange(0, height) : image(cv::Rect(0, 0, width, height)).clone();
    bandedPyramidStep(even, grey, [](const cv::Mat& rows, cv::Mat& out) { cv::cvtColor(rows, out, cv::COLOR_BGR2GRAY); });
}

QuadF toQuadF(const Quad& quad) {
    QuadF out;
    for (std::size_t k = 0; k < 4; ++k) {
        out[k] = cv::Point2f(static_cast<float>(quad[k].x), static_cast<float>(quad[k].y));
    }
    return out;
}

double pointDistance(cv::Point a, cv::Point b) {
    const double dx = static_cast<double>(b.x) - a.x;
    const double dy = static_cast<double>(b.y) - a.y;
    return std::sqrt(dx * dx + dy * dy);
}

double signedPolygonArea(const std::vector<cv::Point>& polygon) {
    if (polygon.empty()) {
        return 0.0;
    }
    double twiceArea = 0.0;
    cv::Point previous = polygon.back();
    for (const cv::Point& point : polygon) {
        twiceArea += static_cast<double>(previous.x) * point.y - static_cast<double>(point.x) * previous.y;
        previous = point;
    }
    return 0.5 * twiceArea;
}

bool isMarkerQuad(const std::vector<cv::Point>& polygon) {
    if (polygon.size() != 4) {
        return false;
    }
    if (!cv::isContourConvex(polygon)) {
        return false;
    }
    double side[4];
    bool tooShort = false;
    for (int i = 0; i < 4; ++i) {
        side[i] = pointDistance(polygon[static_cast<std::size_t>(i)],
                                polygon[static_cast<std::size_t>((i + 1) % 4)]);
        tooShort = tooShort || side[i] < minSide;
    }
    if (tooShort) {
        return false;
    }
    // The ratio itself must lie in [0.9, 1.1] (compared as a ratio, so exactly 0.9 and 1.1 pass).
    const double ratio02 = side[0] / side[2];
    if (ratio02 < 1.0 - maxSideRatioDeviation || ratio02 > 1.0 + maxSideRatioDeviation) {
        return false;
    }
    const double ratio13 = side[1] / side[3];
    return ratio13 >= 1.0 - maxSideRatioDeviation && ratio13 <= 1.0 + maxSideRatioDeviation;
}

bool acceptCandidate(const std::vector<cv::Point>& polygon, std::vector<Quad>& result) {
    if (!isMarkerQuad(polygon)) {
        return false;
    }
    const double area = signedPolygonArea(polygon);
    if (std::fabs(area) <= minQuadArea) {
        return false;
    }
    if (area > 0 && isNewSquare(polygon, result, +1)) {
        result.push_back({polygon[0], polygon[1], polygon[2], polygon[3]});
        return true;
    }
    if (area < 0 && isNewSquare(polygon, result, -1)) {
        result.push_back({polygon[3], polygon[2], polygon[1], polygon[0]});
        return true;
    }
    return false;
}

bool acceptSecondChance(const std::vector<cv::Point>& quad, std::vector<Quad>& result) {
    const double area = signedPolygonArea(quad);
    if (std::fabs(area) <= minSecondChanceArea) {
        return false;
    }
    const int direction = area > 0 ? +1 : -1;
    if (!isNewSquare(quad, result, direction)) {
        return false;
    }
    result.push_back(direction > 0 ? Quad{quad[0], quad[1], quad[2], quad[3]} : Quad{quad[3], quad[2], quad[1], quad[0]});
    return true;
}

bool isNewSquare(const std::vector<cv::Point>& polygon, const std::vector<Quad>& collected, int direction) {
    Quad p;
    for (std::size_t j = 0; j < 4; ++j) {
        p[j] = direction > 0 ? polygon[j] : polygon[3 - j];
    }
    for (const Quad& q : collected) {
        for (std::size_t shift = 0; shift < 4; ++shift) {
            bool allClose = true;
            for (std::size_t j = 0; j < 4 && allClose; ++j) {
                allClose = pointDistance(p[(shift + j) % 4], q[j]) < duplicateDistance;
            }
            if (allClose) {
                return false;
            }
        }
    }
    return true;
}

std::vector<Quad> findSquareCandidates(const cv::Mat& image) {
    if ((image.cols & ~1) <= 0 || (image.rows & ~1) <= 0) {
        return {};
    }
    cv::Mat smoothed;
    smoothedGreyPicture(image, smoothed);
    return squaresOfSmoothedGrey(smoothed, false).quads;
}

SquareCandidates findExtendedSquareCandidates(const cv::Mat& grey) {
    const int width = grey.cols & ~1;
    const int height = grey.rows & ~1;
    if (width <= 0 || height <= 0 || grey.type() != CV_8UC1) {
        return {};
    }
    // The same pyramid step as the fixed search, taken on the grey picture (a third of the work; the grey
    // values differ from the colour step's by rounding only).
    const cv::Mat even =
        (width == grey.cols) ? grey.rowRange(0, height) : grey(cv::Rect(0, 0, width, height)).clone();
    cv::Mat smoothed(height, width, CV_8UC1);
    bandedPyramidStep(even, smoothed, [](const cv::Mat& rows, cv::Mat& out) { rows.copyTo(out); });
    return squaresOfSmoothedGrey(smoothed, true);
}

SquareCandidates squaresOfSmoothedGrey(const cv::Mat& grey, bool extended) {
    SquareCandidates found;
    std::vector<Quad>& result = found.quads;

    // The levels trace their outlines independently, then every outline is approximated on its own;
    // acceptance below keeps the level order and the list order within a level.
    std::vector<std::vector<cv::Point>> contours[levelCount];
    cv::parallel_for_(cv::Range(0, levelCount), [&](const cv::Range& range) {
        for (int l = range.start; l < range.end; ++l) {
            contours[l] = levelContours(grey, l + 1);
        }
    });
    std::vector<const std::vector<cv::Point>*> outlines;
    std::vector<int> outlineLevels;
    for (int l = 0; l < levelCount; ++l) {
        for (const std::vector<cv::Point>& contour : contours[l]) {
            if (canHoldQuad(contour, extended ? minSecondChanceArea : minQuadArea)) {
                outlines.push_back(&contour);
                outlineLevels.push_back(l + 1);
            }
        }
    }
    std::vector<std::vector<cv::Point>> polygons(outlines.size());
    // With extended set, the second-chance quad of each outline whose polygon fails the shape test (empty
    // when it has none).
    std::vector<std::vector<cv::Point>> secondChances(extended ? outlines.size() : 0);
    cv::parallel_for_(cv::Range(0, static_cast<int>(outlines.size())), [&](const cv::Range& range) {
        for (int i = range.start; i < range.end; ++i) {
            const auto k = static_cast<std::size_t>(i);
            const std::vector<cv::Point>& contour = *outlines[k];
            cv::approxPolyDP(contour, polygons[k], 0.02 * cv::arcLength(contour, true), true);
            const bool fixedShape =
                isMarkerQuad(polygons[k]) && std::fabs(signedPolygonArea(polygons[k])) > minQuadArea;
            if (extended && !fixedShape && !secondChanceQuad(contour, polygons[k], secondChances[k])) {
                secondChances[k].clear();
            }
        }
    });
    std::vector<bool> accepted(polygons.size());
    for (std::size_t i = 0; i < polygons.size(); ++i) {
        accepted[i] = acceptCandidate(polygons[i], result);
        if (accepted[i]) {
            found.levels.push_back(outlineLevels[i]);
        }
    }
    found.fixedCount = result.size();
    if (!extended) {
        return found;
    }
    // Second chances come after every candidate of the fixed search, so that search's own candidates
    // keep their places.
    for (std::size_t i = 0; i < polygons.size(); ++i) {
        if (!accepted[i] && !secondChances[i].empty() && acceptSecondChance(secondChances[i], result)) {
            found.levels.push_back(-outlineLevels[i]);
        }
    }
    return found;
}

} // namespace tessivo

/*
 * Pins down the search for marker-like quadrilaterals, from the shape rules on single polygons up
 * to whole images. The first tests feed hand-made polygons to the acceptance, area and duplicate
 * checks, with values placed on both sides of each limit. The later ones draw or render images,
 * run the fixed or the extended search and compare the quads found with the corners that were
 * drawn. An accepted quad is appended to a result vector in positive orientation, and that vector
 * is what later polygons are compared with for duplicates.
 */
#include "tracking/square_detection.h"
#include "tracking/corner_refinement.h"

#include "tracking_test_support.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

namespace tessivo {
namespace {

using Polygon = std::vector<cv::Point>;
using namespace testing_support;

TEST(SquareShape, AcceptanceOfPolygons) {
    struct Case {
        const char* name;
        Polygon polygon;
        bool accepted;
    };
    // Several cases sit right at a limit: 20 x 10 = 200 is refused while (20 + 21) / 2 * 10 = 205
    // passes, and 56 / 50 = 1.12 is refused while 55 / 50 = 1.1 passes. The 4 x 60 rectangle has
    // area 240, so its short side is what rules it out.
    const Case cases[] = {
        // Clockwise in x-right, y-down pixels: positive signed area.
        {"square 20 x 20", {{0, 0}, {20, 0}, {20, 20}, {0, 20}}, true},
        {"area exactly 200", {{0, 0}, {20, 0}, {20, 10}, {0, 10}}, false},
        {"area just above 200", {{0, 0}, {20, 0}, {21, 10}, {0, 10}}, true},
        {"triangle", {{0, 0}, {40, 0}, {20, 40}}, false},
        {"pentagon", {{0, 0}, {40, 0}, {50, 30}, {20, 50}, {-10, 30}}, false},
        {"concave quadrilateral", {{0, 0}, {40, 0}, {15, 15}, {0, 40}}, false},
        {"thin rectangle 10 x 50", {{0, 0}, {50, 0}, {50, 10}, {0, 10}}, true},
        {"trapezoid, top 12 per cent longer", {{0, 0}, {56, 0}, {53, 50}, {3, 50}}, false},
        {"trapezoid, top 10 per cent longer", {{0, 0}, {55, 0}, {52, 50}, {2, 50}}, true},
        {"side of 4 pixels", {{0, 0}, {4, 0}, {4, 60}, {0, 60}}, false},
    };
    for (const Case& c : cases) {
        // A fresh vector for each case, so that no earlier quad can turn a good polygon into a
        // duplicate.
        std::vector<Quad> result;
        EXPECT_EQ(acceptCandidate(c.polygon, result), c.accepted) << c.name;
        // The return value and the vector must agree: a refused polygon leaves nothing behind.
        EXPECT_EQ(result.size(), c.accepted ? 1u : 0u) << c.name;
    }
}

TEST(SquareShape, SideRatioIsPlainRatioOfOppositeSides) {
    // d0/d2 = 0.9 and 1.1 pass exactly; the larger-over-smaller reading would differ at 0.9.
    EXPECT_TRUE(isMarkerQuad({{0, 0}, {90, 0}, {100, 50}, {0, 50}}));  // d0 = 90, d2 = 100
    EXPECT_TRUE(isMarkerQuad({{0, 0}, {110, 0}, {100, 50}, {0, 50}})); // d0 = 110, d2 = 100
    // The other two sides give hypot(11, 50) / 50 = 1.02, well within the limits, so the refusal
    // comes from d0 / d2 alone.
    EXPECT_FALSE(isMarkerQuad({{0, 0}, {89, 0}, {100, 50}, {0, 50}})); // d0 / d2 = 0.89
}

TEST(SquareShape, SignedAreaMatchesOrientedContourArea) {
    const Polygon polygons[] = {
        {{0, 0}, {20, 0}, {20, 20}, {0, 20}},
        {{0, 20}, {20, 20}, {20, 0}, {0, 0}},
        {{3, 7}, {41, 2}, {50, 44}, {1, 39}},
    };
    for (const Polygon& p : polygons) {
        // Integer corners give whole or half areas, which a double holds exactly; the third
        // polygon comes to 3219 / 2 = 1609.5. The second polygon is the first one reversed and
        // covers the negative sign.
        EXPECT_DOUBLE_EQ(signedPolygonArea(p), cv::contourArea(p, true));
    }
    // Fixes the sign convention by value: the cross products 0 + 400 + 400 + 0 halve to +400 for a
    // clockwise square in y-down pixels.
    EXPECT_DOUBLE_EQ(signedPolygonArea({{0, 0}, {20, 0}, {20, 20}, {0, 20}}), 400.0);
}

TEST(SquareShape, ReversedOutlineIsStoredReversed) {
    std::vector<Quad> result;
    // The same square walked the other way round, with signed area -400. Reading it from back to
    // front gives the expected quad, starting at (0, 0).
    const Polygon counterClockwise = {{0, 20}, {20, 20}, {20, 0}, {0, 0}};
    ASSERT_TRUE(acceptCandidate(counterClockwise, result));
    const Quad expected = {cv::Point(0, 0), cv::Point(20, 0), cv::Point(20, 20), cv::Point(0, 20)};
    EXPECT_EQ(result[0], expected);
    EXPECT_GT(signedPolygonArea(Polygon(result[0].begin(), result[0].end())), 0.0);
}

TEST(SquareShape, DuplicatesUnderCyclicPairing) {
    const Polygon first = {{100, 100}, {140, 100}, {140, 140}, {100, 140}};
    struct Case {
        const char* name;
        Polygon polygon;
        bool isNew;
    };
    // The cases bracket the distance limit: 4 pixels at every corner is still the same square,
    // while hypot(3, 4) = 5 is not. One corner that far off is enough to make the square new, even
    // when the other three coincide.
    const Case cases[] = {
        {"same quad shifted by two corners", {{140, 140}, {100, 140}, {100, 100}, {140, 100}}, false},
        {"every corner 4 pixels off", {{104, 100}, {144, 100}, {144, 140}, {104, 140}}, false},
        {"every corner 3 + 4 = 5 pixels off", {{103, 104}, {143, 104}, {143, 144}, {103, 144}}, true},
        {"one corner 5 pixels off", {{105, 100}, {140, 100}, {140, 140}, {100, 140}}, true},
    };
    for (const Case& c : cases) {
        std::vector<Quad> result;
        ASSERT_TRUE(acceptCandidate(first, result));
        EXPECT_EQ(isNewSquare(c.polygon, result, +1), c.isNew) << c.name;
    }
    // Direction -1 reads the polygon backwards before pairing.
    std::vector<Quad> result;
    ASSERT_TRUE(acceptCandidate(first, result));
    EXPECT_FALSE(isNewSquare({{100, 140}, {140, 140}, {140, 100}, {100, 100}}, result, -1));
    // Read forwards, this polygon runs against the stored one. Whichever corner the pairing starts
    // from, at most two corners coincide and the others are a whole diagonal apart, so it counts
    // as new.
    EXPECT_TRUE(isNewSquare({{100, 140}, {140, 140}, {140, 100}, {100, 100}}, result, +1));
}

TEST(SquareCandidates, FrameWithoutBlobsYieldsOnlyItsOutline) {
    // Grey 40 lies below the lowest level threshold, 51, so no pixel belongs to a blob.
    EXPECT_TRUE(findSquareCandidates(cv::Mat(120, 160, CV_8UC3, cv::Scalar::all(40))).empty());
    // A bright frame is one blob whose outline is the frame itself, found once over two levels.
    const std::vector<Quad> bright = findSquareCandidates(cv::Mat(120, 160, CV_8UC3, cv::Scalar::all(128)));
    ASSERT_EQ(bright.size(), 1u);
    // The outline runs through pixel centres, from 0 to 159 and from 0 to 119, so its area is 159
    // * 119 rather than 160 * 120.
    EXPECT_NEAR(signedPolygonArea(Polygon(bright[0].begin(), bright[0].end())), 159.0 * 119.0, 1.0);
}

TEST(SquareCandidates, MarkerVisibleAtThreeLevelsIsReportedOnce) {
    // A black square on white paper on a mid-grey ground crosses all three levels.
    cv::Mat frame(240, 320, CV_8UC3, cv::Scalar::all(128));
    cv::rectangle(frame, cv::Rect(80, 40, 160, 160), cv::Scalar::all(250), cv::FILLED);
    cv::rectangle(frame, cv::Rect(120, 80, 80, 80), cv::Scalar::all(10), cv::FILLED);
    const std::vector<Quad> quads = findSquareCandidates(frame);
    // Counts quads instead of looking for one: a second hit would mean that the same square was
    // reported again at another level. The outline of the white paper may be among the quads too,
    // but its corners are 40 pixels away on each axis.
    int nearBlackSquare = 0;
    for (const Quad& q : quads) {
        const cv::Point2d truth[4] = {{120, 80}, {200, 80}, {200, 160}, {120, 160}};
        bool near = true;
        for (const cv::Point& p : q) {
            // Distance to the nearest true corner, so it does not matter at which corner the quad
            // starts.
            double best = 1e9;
            for (const cv::Point2d& t : truth) {
                best = std::min(best, std::hypot(p.x - t.x, p.y - t.y));
            }
            near = near && best < 4.5;
        }
        nearBlackSquare += near ? 1 : 0;
        EXPECT_GT(signedPolygonArea(Polygon(q.begin(), q.end())), 0.0);
    }
    EXPECT_EQ(nearBlackSquare, 1);
}

TEST(SquareCandidates, OddLastColumnIsNeverLookedAt) {
    const cv::Mat picture = scenegen::makeTestMarkerPicture(3);
    const scenegen::SceneFrame frame = renderMarkers({placedMarker(picture, 10, 20, 0, 0, 700)}, 641, 481);
    cv::Mat noisy = frame.workImage.clone();
    // col() and row() are views into noisy, so filling them with random values changes that image.
    // noisy itself is a clone, which leaves the rendered frame untouched for the even-sized crop.
    cv::Mat lastColumn = noisy.col(640);
    cv::randu(lastColumn, 0, 256);
    cv::Mat lastRow = noisy.row(480);
    cv::randu(lastRow, 0, 256);
    const std::vector<Quad> even = findSquareCandidates(frame.workImage(cv::Rect(0, 0, 640, 480)).clone());
    const std::vector<Quad> odd = findSquareCandidates(noisy);
    // Without this check, two empty results would compare equal and the test would prove nothing.
    EXPECT_FALSE(even.empty());
    // Exact equality, order included: noise in column 640 or row 480 must not move a corner by
    // even one pixel.
    EXPECT_EQ(odd, even);
}

} // namespace
} // namespace tessivo

namespace tessivo {
namespace {

// Whether some quad has every corner within tolerance of the truth corners (in any cyclic order).
bool hasQuadNear(const std::vector<Quad>& quads, const std::vector<cv::Point2d>& truth, double tolerance) {
    // Every truth corner needs a quad corner within the tolerance, the limit itself included. An
    // empty list of quads gives false.
    for (const Quad& q : quads) {
        bool near = true;
        for (const cv::Point2d& t : truth) {
            double best = 1e9;
            for (const cv::Point& p : q) {
                best = std::min(best, std::hypot(p.x - t.x, p.y - t.y));
            }
            near = near && best <= tolerance;
        }
        if (near) {
            return true;
        }
    }
    return false;
}

TEST(ExtendedCandidates, SecondChancesFindWhatTheFixedSearchMisses) {
    struct Case {
        const char* name;
        std::vector<cv::Point> dark;       // a dark polygon on white paper
        std::vector<cv::Point> whiteCover; // a white patch drawn over it (empty: none)
        std::vector<cv::Point2d> square;   // the corners the quad must come near
        bool fixedFinds;
    };
    // The trapezoid's opposite sides measure 60 and 80, a ratio of 0.75 that the fixed search's
    // lower limit of 0.9 refuses.
    const Case cases[] = {
        {"a plain square: both find it", {{100, 60}, {180, 60}, {180, 140}, {100, 140}}, {},
         {{100, 60}, {180, 60}, {180, 140}, {100, 140}}, true},
        {"a corner covered by another sheet", {{100, 60}, {180, 60}, {180, 140}, {100, 140}},
         {{160, 150}, {195, 115}, {195, 150}}, {{100, 60}, {180, 60}, {180, 140}, {100, 140}}, false},
        {"a trapezoid 25 per cent narrower at the top (a grazing view)", {{110, 60}, {170, 60}, {180, 120}, {100, 120}},
         {}, {{110, 60}, {170, 60}, {180, 120}, {100, 120}}, false},
    };
    for (const Case& c : cases) {
        cv::Mat grey(200, 280, CV_8UC1, cv::Scalar(128));
        cv::rectangle(grey, cv::Rect(70, 30, 140, 140), cv::Scalar(245), cv::FILLED);
        cv::fillPoly(grey, std::vector<std::vector<cv::Point>>{c.dark}, cv::Scalar(15), cv::LINE_AA);
        if (!c.whiteCover.empty()) {
            // The patch has the paper's grey and cuts the square along x + y = 310, from (170,
            // 140) to (180, 130). The nearest visible outline points on the two sides are 10
            // pixels from the hidden corner, so a quad within 3 pixels of (180, 140) must have
            // that corner reconstructed.
            cv::fillPoly(grey, std::vector<std::vector<cv::Point>>{c.whiteCover}, cv::Scalar(245));
        }
        cv::Mat colour;
        cv::cvtColor(grey, colour, cv::COLOR_GRAY2BGR);
        // The fixed search takes the colour image and the extended one the grey image; both show
        // the same scene because the colour channels are copies of the grey.
        EXPECT_EQ(hasQuadNear(findSquareCandidates(colour), c.square, 3.0), c.fixedFinds) << c.name;
        const SquareCandidates extended = findExtendedSquareCandidates(grey);
        EXPECT_TRUE(hasQuadNear(extended.quads, c.square, 3.0)) << c.name;
        // The fixed search's own candidates come first.
        const std::vector<Quad> fixedPart(extended.quads.begin(),
                                          extended.quads.begin() + static_cast<std::ptrdiff_t>(extended.fixedCount));
        EXPECT_EQ(hasQuadNear(fixedPart, c.square, 3.0), c.fixedFinds) << c.name;
    }
}

TEST(ExtendedCandidates, NoSecondChanceForShapesFarFromASquare) {
    // A long thin sliver's opposite sides differ by half, a disc has no corners: neither becomes a candidate.
    cv::Mat grey(200, 280, CV_8UC1, cv::Scalar(240));
    // The parallel sides are 100 and 60 long, a ratio of 1.67, much further from 1 than the
    // trapezoid that the extended search must still find.
    cv::fillPoly(grey, std::vector<std::vector<cv::Point>>{{{20, 20}, {120, 20}, {100, 80}, {40, 80}}}, cv::Scalar(10));
    const SquareCandidates sliver = findExtendedSquareCandidates(grey);
    EXPECT_FALSE(hasQuadNear(sliver.quads, {{20, 20}, {120, 20}, {100, 80}, {40, 80}}, 3.0));
    cv::Mat disc(200, 280, CV_8UC1, cv::Scalar(240));
    cv::circle(disc, cv::Point(140, 100), 50, cv::Scalar(10), cv::FILLED, cv::LINE_AA);
    // The loop binds to a member of the returned temporary, which keeps the whole result alive
    // until the loop ends. No quads at all also satisfies the test.
    for (const Quad& q : findExtendedSquareCandidates(disc).quads) {
        // Whatever square the approximation makes of the disc, its corners cannot all refine onto edges.
        const CornerRefinement outcome = refineCorners(disc, toQuadF(q));
        EXPECT_LT(outcome.refinedCorners, 4);
    }
    // An empty image and a single pixel must give an empty result rather than an error.
    EXPECT_TRUE(findExtendedSquareCandidates(cv::Mat()).quads.empty());
    EXPECT_TRUE(findExtendedSquareCandidates(cv::Mat(1, 1, CV_8UC1, cv::Scalar(0))).quads.empty());
}

} // namespace
} // namespace tessivo

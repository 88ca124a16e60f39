/*
 * Tests the placement arithmetic of a single figure without any model, device or figure list. The
 * move and rotate functions change the local matrix, and setMarkerMatrix supplies the second
 * matrix that carries the placement into camera space. Vectors are rows multiplied from the left,
 * so the translation sits in row 3 of a matrix, counted from 0, and in a product the left factor
 * acts first.
 */
#include "figure/figure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace tessivo {
namespace {

// The rotate functions take radians, unlike the script commands, which take degrees.
constexpr float quarterTurn = static_cast<float>(std::numbers::pi / 2);

// A tolerance of 0 asks for equal values but still accepts -0 for 0, so the sign of a zero needs a
// separate check.
void expectVec(Vec3 actual, Vec3 expected, float tolerance = 1e-6f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST(FigureMath, NewFigureQueriesAndTheNegativeZerosOfTheFrontVector) {
    Figure figure("a");
    expectVec(transfer(figure), {0, 0, 0}, 0);
    expectVec(origin(figure), {0, 0, 0}, 0);
    expectVec(position(figure), {0, 0, 0}, 0);
    expectVec(upVector(figure), {0, 1, 0}, 0);
    // The front vector is the negated third row: (0, 0, 1) becomes (-0, -0, -1). Scripts can
    // observe these signs, so they are part of the result.
    const Vec3 front = frontVector(figure);
    expectVec(front, {0, 0, -1}, 0);
    EXPECT_TRUE(std::signbit(front.x));
    EXPECT_TRUE(std::signbit(front.y));
    EXPECT_EQ(figure.currentModel, -1);
    EXPECT_EQ(figure.currentAnimation, -1);
    EXPECT_EQ(figure.lastPoseError, -1.0);
}

TEST(FigureMath, TranslateAfterARotationMovesAlongTheMarkerAxes) {
    Figure figure("a");
    rotateAboutY(figure, quarterTurn);
    // Were the step taken along the figure's own turned X axis, it would end at (0, 0, -1) instead
    // of (1, 0, 0).
    translate(figure, 1, 0, 0);
    expectVec(transfer(figure), {1, 0, 0});
    // The figure's own X axis stays turned.
    expectVec({figure.localMatrix.m[0][0], figure.localMatrix.m[0][1], figure.localMatrix.m[0][2]},
              {0, 0, -1});
}

// Pairs a rotation function with the up vector it must leave on a figure that started unturned.
struct InPlaceCase {
    void (*turn)(Figure&, float);
    Vec3 upAfterQuarterTurn;
};

TEST(FigureMath, RotationsTurnInPlaceAboutAnAxisThroughThePosition) {
    const InPlaceCase cases[] = {
        {rotateAboutX, {0, 0, 1}},  // Rx: row 2 = (0, cos, sin)
        {rotateAboutY, {0, 1, 0}},  // the Y axis is kept
        {rotateAboutZ, {-1, 0, 0}}, // Rz: row 2 = (-sin, cos, 0)
    };
    for (const InPlaceCase& c : cases) {
        Figure figure("a");
        // The figure must stand away from the origin, because a rotation about the origin would
        // otherwise give the same position as one in place.
        translate(figure, 1, 2, 3);
        c.turn(figure, quarterTurn);
        expectVec(transfer(figure), {1, 2, 3}, 1e-5f);
        expectVec(upVector(figure), c.upAfterQuarterTurn);
    }
    Figure figure("a");
    translate(figure, 1, 0, 0);
    rotateAboutY(figure, quarterTurn);
    expectVec(transfer(figure), {1, 0, 0});
    expectVec(frontVector(figure), {-1, 0, 0}); // row 3 of Ry(pi/2) is (1, 0, 0), negated
}

TEST(FigureMath, SetMarkerMatrixCarriesThePlacementIntoCameraSpace) {
    Figure figure("a");
    translate(figure, 1, 2, 3);
    // The rotation is the left factor, so it acts first and the marker's origin stays exactly (10,
    // 20, 30).
    const Mat4 marker = matrixMultiply(matrixRotationZ(quarterTurn), matrixTranslation(10, 20, 30));
    EXPECT_EQ(setMarkerMatrix(figure, marker), S_OK); // no model: 0
    expectVec(origin(figure), {10, 20, 30});
    // (1, 2, 3) x Rz(pi/2) = (-2, 1, 3), then moved by the marker's origin.
    expectVec(position(figure), {8, 21, 33}, 1e-5f);
    expectVec(upVector(figure), {-1, 0, 0});
    // The transfer is read from the local matrix alone, so binding to a marker leaves it as it
    // was.
    expectVec(transfer(figure), {1, 2, 3}, 0);
}

} // namespace
} // namespace tessivo

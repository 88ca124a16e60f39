#include "common/math/math3d.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tessivo {
namespace {

void expectMatrix(const Mat4& actual, const float (&expected)[4][4], float tolerance = 1e-6f) {
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            EXPECT_NEAR(actual.m[i][j], expected[i][j], tolerance) << "element " << i << "," << j;
        }
    }
}

TEST(Math3d, ElementaryMatricesMatchHandComputedValues) {
    // A quarter turn about Y maps +X to -Z and +Z to +X (left-handed, row vectors).
    const Vec3 x = transformCoord({1, 0, 0}, matrixRotationY(1.5707964f));
    EXPECT_NEAR(x.x, 0, 1e-6);
    EXPECT_NEAR(x.z, -1, 1e-6);
    const Vec3 y = transformCoord({0, 1, 0}, matrixRotationX(1.5707964f));
    EXPECT_NEAR(y.z, 1, 1e-6);
    const Vec3 z = transformCoord({1, 0, 0}, matrixRotationZ(1.5707964f));
    EXPECT_NEAR(z.y, 1, 1e-6);
    // Translation after rotation: the fourth row carries the offset.
    const Mat4 m = matrixMultiply(matrixRotationZ(1.5707964f), matrixTranslation(10, 20, 30));
    const Vec3 p = transformCoord({1, 0, 0}, m);
    EXPECT_NEAR(p.x, 10, 1e-5);
    EXPECT_NEAR(p.y, 21, 1e-5);
    EXPECT_NEAR(p.z, 30, 1e-5);
}

TEST(Math3d, CameraMatricesFollowTheLeftHandedFormulas) {
    // Camera at the origin looking down +z: the view is the identity.
    const float identity[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    expectMatrix(matrixLookAtLH({0, 0, 0}, {0, 0, 1}, {0, 1, 0}), identity);
    // 640 x 480 viewport with f = 1000: width 0.64, height 0.48 at the near plane 1.
    const float zf = 100000.0f;
    const float perspective[4][4] = {{2.0f / 0.64f, 0, 0, 0},
                                     {0, 2.0f / 0.48f, 0, 0},
                                     {0, 0, zf / (zf - 1.0f), 1},
                                     {0, 0, zf / (1.0f - zf), 0}};
    expectMatrix(matrixPerspectiveLH(0.64f, 0.48f, 1.0f, zf), perspective, 1e-4f);
    // A point on the near plane projects to depth 0, one on the far plane to depth 1.
    const Mat4 proj = matrixPerspectiveLH(0.64f, 0.48f, 1.0f, zf);
    EXPECT_NEAR(transformCoord({0, 0, 1}, proj).z, 0, 1e-6);
    EXPECT_NEAR(transformCoord({0, 0, zf}, proj).z, 1, 1e-5);
    // Field of view pi/2, aspect 1: x and y scale by cot(pi/4) = 1.
    const Mat4 fov = matrixPerspectiveFovLH(1.5707964f, 1.0f, 0.01f, 10000.0f);
    EXPECT_NEAR(fov.m[0][0], 1, 1e-6);
    EXPECT_NEAR(fov.m[1][1], 1, 1e-6);
    EXPECT_NEAR(fov.m[3][2], -0.01f * 10000.0f / (10000.0f - 0.01f), 1e-6);
    // Looking from (0, 10, 0) at the origin with up +z: eye maps to the origin, target to +z.
    const Mat4 view = matrixLookAtLH({0, 10, 0}, {0, 0, 0}, {0, 0, 1});
    const Vec3 target = transformCoord({0, 0, 0}, view);
    EXPECT_NEAR(target.z, 10, 1e-5);
    EXPECT_NEAR(length(transformCoord({0, 10, 0}, view)), 0, 1e-5);
}

TEST(Math3d, QuaternionsRoundTripThroughMatricesAndSlerp) {
    const float half = 0.5f * 1.2f;
    const Quat q{std::sin(half) * 0.6f, std::sin(half) * 0.8f, 0.0f, std::cos(half)};
    const Mat4 m = matrixRotationQuaternion(q);
    const Quat back = quatFromRotationMatrix(m);
    EXPECT_NEAR(std::fabs(back.x * q.x + back.y * q.y + back.z * q.z + back.w * q.w), 1, 1e-5);
    // The quaternion of a quarter turn about Y gives the same matrix as RotationY.
    const Quat qy{0, std::sin(0.785398f), 0, std::cos(0.785398f)};
    const Mat4 a = matrixRotationQuaternion(qy);
    const Mat4 b = matrixRotationY(1.570796f);
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            EXPECT_NEAR(a.m[i][j], b.m[i][j], 1e-5);
        }
    }
    // Slerp halfway between identity and a quarter turn is an eighth turn; it takes the short arc.
    const Quat mid = quatSlerp(Quat{}, qy, 0.5f);
    EXPECT_NEAR(mid.y, std::sin(0.392699f), 1e-5);
    const Quat negated{-qy.x, -qy.y, -qy.z, -qy.w};
    const Quat midShort = quatSlerp(Quat{}, negated, 0.5f);
    EXPECT_NEAR(midShort.y, std::sin(0.392699f), 1e-5);
    // Decompose recovers scale, rotation and translation.
    Vec3 s, t;
    Quat r;
    ASSERT_TRUE(matrixDecompose(matrixScaleRotateTranslate({2, 3, 4}, qy, {5, 6, 7}), s, r, t));
    EXPECT_NEAR(s.x, 2, 1e-5);
    EXPECT_NEAR(s.z, 4, 1e-5);
    EXPECT_NEAR(t.y, 6, 1e-6);
    EXPECT_NEAR(std::fabs(r.y), std::fabs(qy.y), 1e-5);
    // Inverse times the matrix is the identity; a singular matrix is refused.
    Mat4 inv;
    const Mat4 srt = matrixScaleRotateTranslate({2, 3, 4}, q, {5, 6, 7});
    ASSERT_TRUE(matrixInverse(srt, inv));
    const Mat4 product = matrixMultiply(srt, inv);
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            EXPECT_NEAR(product.m[i][j], i == j ? 1 : 0, 1e-5);
        }
    }
    EXPECT_FALSE(matrixInverse(matrixScaling(1, 0, 1), inv));
}

} // namespace
} // namespace tessivo

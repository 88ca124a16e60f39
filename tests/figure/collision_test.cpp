/*
 * Tests the bounding-sphere check between named frames of two figures. Every test starts with
 * figures 0 and 1 carrying the same octahedron model, places figure 1 through its local matrix and
 * compares what checkCollision returns. The figure list is shared by the whole process, so the
 * fixture empties it on both sides of a test, and the fixed indices below depend on that.
 */
#include "figure/collision.h"
#include "figure/figure_list.h"

#include "tests/figure/figure_test_support.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tessivo {
namespace {

class Collision : public ::testing::Test {
protected:
    void SetUp() override {
        test::resetFigureWorld();
        test::writeAsset(folder.path() / "octa.x", test::octahedronModelText());
        for (const char* name : {"a", "b"}) {
            const std::int32_t index = newFigure(name);
            ASSERT_TRUE(addModel(*figureAt(index), (folder.path() / "octa.x").string()));
        }
    }
    void TearDown() override { test::resetFigureWorld(); }

    test::TempFolder folder;
};

TEST_F(Collision, SpheresOfRadiusOneTouchAtDistanceTwo) {
    struct Case {
        float offset;
        bool collides;
    };
    // Both radii are 1, so the limit is 1 + 1 = 2, and exact contact still counts. The negative
    // offset shows that distance decides, not the sign of the difference.
    const Case cases[] = {{0.0f, true}, {1.5f, true}, {2.0f, true}, {2.0001f, false}, {-2.0001f, false}};
    for (const Case& c : cases) {
        figureAt(1)->localMatrix = matrixTranslation(c.offset, 0, 0);
        EXPECT_EQ(checkCollision(0, "Body", 1, "Body"), c.collides) << c.offset;
    }
    EXPECT_TRUE(checkCollision(0, "Body", 0, "Body")); // a figure against itself
}

TEST_F(Collision, FailuresAreFalse) {
    // This figure gets index 2, which makes 3 the first index past the end in the table below.
    newFigure("no model");
    struct Case {
        const char* what;
        std::int32_t a;
        const char* frameA;
        std::int32_t b;
        const char* frameB;
    };
    const Case cases[] = {
        {"wrong letter case", 0, "body", 0, "Body"},         {"no such frame", 0, "Body", 1, "Leg"},
        {"index = number of figures", 0, "Body", 3, "Body"}, {"negative index", -1, "Body", 0, "Body"},
        {"figure without model", 2, "Body", 0, "Body"},
    };
    // A centre that is not a number (a NaN from a script's move) touches nothing, itself included.
    figureAt(1)->localMatrix = matrixTranslation(std::nanf(""), 0, 0);
    EXPECT_FALSE(checkCollision(0, "Body", 1, "Body")) << "NaN centre";
    // An ordinary centre is at distance 0 from itself, but NaN minus NaN is NaN again, which is
    // never within the limit.
    EXPECT_FALSE(checkCollision(1, "Body", 1, "Body")) << "NaN centre against itself";
    for (const Case& c : cases) {
        EXPECT_FALSE(checkCollision(c.a, c.frameA, c.b, c.frameB)) << c.what;
    }
}

TEST_F(Collision, ScaledFiguresKeepTheUnscaledRadius) {
    // Drawn twice as large, the meshes (radius 2 each) overlap at distance 3; the spheres do not.
    for (int i = 0; i < 2; ++i) {
        setMarkerMatrix(*figureAt(i), matrixScaling(2, 2, 2));
    }
    // The local offset passes through the marker's scale, so the centre lands at 1.5 * 2 = 3,
    // beyond the limit of 2. The offset is set after the marker matrix and still counts, so the
    // sphere follows the current placement.
    figureAt(1)->localMatrix = matrixTranslation(1.5f, 0, 0);
    Vec3 centre;
    float radius = 0;
    ASSERT_GE(frameBoundingSphere(*figureAt(1), "Body", centre, radius), 0);
    EXPECT_FLOAT_EQ(radius, 1.0f);
    EXPECT_FLOAT_EQ(centre.x, 3.0f);
    EXPECT_FALSE(checkCollision(0, "Body", 1, "Body"));
}

} // namespace
} // namespace tessivo

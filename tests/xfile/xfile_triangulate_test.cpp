// Polygons split into fans from their first corner, normals alongside, each triangle knowing its face.
#include "xfile_test_support.h"
#include "tests/support/test_models.h"

#include <gtest/gtest.h>

namespace tessivo::xfile {
namespace {

using Triangle = std::array<std::uint32_t, 3>;

struct FanCase {
    std::string label;
    std::vector<std::vector<std::uint32_t>> faces;
    std::vector<std::vector<std::uint32_t>> normalFaces;
    std::vector<Triangle> triangles;
    std::vector<Triangle> normalTriangles;
    std::vector<std::uint32_t> sourceFaces;
};

void PrintTo(const FanCase& c, std::ostream* os) {
    *os << c.label;
}

class Triangulation : public ::testing::TestWithParam<FanCase> {};

TEST_P(Triangulation, SplitsEachPolygonIntoAFan) {
    const FanCase& c = GetParam();
    XMesh mesh;
    mesh.positions.resize(8);
    mesh.faces = c.faces;
    mesh.normalFaces = c.normalFaces;
    mesh.normals.resize(c.normalFaces.empty() ? 0 : 8);
    const XTriangles result = triangulateFaces(mesh);
    EXPECT_EQ(result.vertexIndices, c.triangles);
    EXPECT_EQ(result.normalIndices, c.normalTriangles);
    EXPECT_EQ(result.sourceFaces, c.sourceFaces);
}

INSTANTIATE_TEST_SUITE_P(
    Polygons, Triangulation,
    ::testing::Values(FanCase{"triangle", {{2, 1, 0}}, {}, {{2, 1, 0}}, {}, {0}},
                      FanCase{"quad", {{0, 1, 3, 2}}, {}, {{0, 1, 3}, {0, 3, 2}}, {}, {0, 0}},
                      FanCase{"pentagon with normals",
                              {{4, 5, 6, 7, 3}},
                              {{0, 1, 2, 3, 4}},
                              {{4, 5, 6}, {4, 6, 7}, {4, 7, 3}},
                              {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}},
                              {0, 0, 0}},
                      FanCase{"mixed faces keep their order",
                              {{0, 1, 2}, {3, 4, 5, 6}, {7, 6, 5}},
                              {},
                              {{0, 1, 2}, {3, 4, 5}, {3, 5, 6}, {7, 6, 5}},
                              {},
                              {0, 1, 1, 2}}));

TEST(Triangulation, TheCraftedQuadBecomesTwoTriangles) {
    TESSIVO_SKIP_WITHOUT_MODEL("crafted/S_quad.x");
    XScene scene;
    std::string error;
    ASSERT_EQ(testing::parseModelFile("crafted/S_quad.x", scene, error), xOk) << error;
    const XTriangles result = triangulateFaces(scene.rootFrames.at(0).meshes.at(0));
    EXPECT_EQ(result.vertexIndices, (std::vector<Triangle>{{0, 1, 3}, {0, 3, 2}}));
    EXPECT_TRUE(result.normalIndices.empty());
}

} // namespace
} // namespace tessivo::xfile

// Normals, adjacency, attribute sorting and bounding spheres of CPU meshes.
#include "model/mesh/mesh.h"

#include <gtest/gtest.h>

#include <limits>

namespace tessivo {
namespace {

Mesh meshOf(std::vector<Vec3> positions, std::vector<std::uint32_t> indices,
            std::vector<std::uint32_t> attributes = {}) {
    // Only positions are declared as a component, so a test can tell whether a computation added
    // another one.
    Mesh mesh;
    mesh.components = vertexPosition;
    for (const Vec3& p : positions) {
        MeshVertex v;
        v.position = p;
        mesh.vertices.push_back(v);
    }
    mesh.indices = std::move(indices);
    // The face count is taken from mesh.indices because the parameter has just been moved from.
    // Without given attributes, every face gets attribute 0.
    mesh.attributes =
        attributes.empty() ? std::vector<std::uint32_t>(mesh.indices.size() / 3, 0) : std::move(attributes);
    return mesh;
}

void expectNear(Vec3 actual, Vec3 expected, float tolerance = 1e-5f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST(ComputeNormals, AreaWeightedAverageOfFaceNormals) {
    // Vertex 0 is shared by a large face in the z = 0 plane (normal -z for clockwise winding seen
    // from -z... whatever cross gives) and a small face in the x = 0 plane.
    Mesh mesh = meshOf({{0, 0, 0}, {0, 4, 0}, {4, 0, 0}, {0, 0, 1}, {0, 1, 0}}, {0, 1, 2, 0, 3, 4});
    // A cross product is twice as long as its face's area, so adding the products before
    // normalising weights face 0 by 16 against 1 for face 1.
    computeNormals(mesh);
    EXPECT_TRUE(mesh.components & vertexNormal);
    // Face 0: (b-a) x (c-a) = (0,4,0) x (4,0,0) = (0,0,-16); face 1: (0,0,1) x (0,1,0) = (-1,0,0).
    expectNear(mesh.vertices[0].normal, normalize(Vec3{-1, 0, -16}));
    // Vertices 1 and 3 each belong to a single face, so they take that face's unit normal
    // unchanged.
    expectNear(mesh.vertices[1].normal, Vec3{0, 0, -1});
    expectNear(mesh.vertices[3].normal, Vec3{-1, 0, 0});
}

TEST(ComputeNormals, UnusedVertexGetsZero) {
    Mesh mesh = meshOf({{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {5, 5, 5}}, {0, 1, 2});
    computeNormals(mesh);
    // No face adds to vertex 3, so its sum has zero length and must stay zero instead of turning
    // into NaN by a division.
    expectNear(mesh.vertices[3].normal, Vec3{});
}

TEST(ComputeAdjacency, SharedEdgesAndSplitVerticesAtOnePosition) {
    // Two triangles of a quad; the second uses a copy (vertex 4) of vertex 2's position.
    Mesh mesh = meshOf({{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}, {1, 0, 0}}, {0, 1, 2, 1, 3, 4});
    const auto adjacency = computeAdjacency(mesh);
    ASSERT_EQ(adjacency.size(), 6u);
    const std::uint32_t none = 0xFFFFFFFFu;
    // Entry 3 * f + e is the neighbour across the edge from corner e to the next one. Face 0 runs
    // 1 to 2 as its edge 1, and face 1 runs 4 to 1 as its edge 2; vertices 4 and 2 share a
    // position, so entries 1 and 5 name each other's face.
    EXPECT_EQ(adjacency, (std::vector<std::uint32_t>{none, 1, none, none, none, 0}));
}

struct AdjacencyCase {
    std::string label;
    std::vector<Vec3> positions;
    std::vector<std::uint32_t> indices;
    std::vector<std::uint32_t> adjacency;
};

// GoogleTest finds this overload through the type's namespace and prints the label for a failing
// case instead of the raw bytes.
void PrintTo(const AdjacencyCase& c, std::ostream* os) {
    *os << c.label;
}

class Adjacency : public ::testing::TestWithParam<AdjacencyCase> {};

TEST_P(Adjacency, NamesTheLowestOtherFaceThatRunsTheEdgeBack) {
    const AdjacencyCase& c = GetParam();
    EXPECT_EQ(computeAdjacency(meshOf(c.positions, c.indices)), c.adjacency);
}

constexpr std::uint32_t noFace = 0xFFFFFFFFu;
const float nan = std::numeric_limits<float>::quiet_NaN();

// In the first case faces 1 and 2 both run 1 to 0 against face 0's 0 to 1, so face 0 names face 1,
// the lower, while both name face 0. In the second, vertices 6 and 7 match nothing, not even each
// other. In the third, face 0 holds both 0 to 1 and 1 to 0 but must not name itself, and the index
// 9 still pairs faces 2 and 3.
INSTANTIATE_TEST_SUITE_P(
    Meshes, Adjacency,
    ::testing::Values(
        AdjacencyCase{"an edge of three faces",
                      {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}},
                      {0, 1, 2, 1, 0, 3, 1, 0, 4},
                      {1, noFace, noFace, 0, noFace, noFace, 0, noFace, noFace}},
        AdjacencyCase{
            "0 and -0 are one point, NaN positions none",
            {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {-0.0f, 0, 0}, {1, 0, 0}, {0, -1, 0}, {nan, 0, 0}, {nan, 0, 0}},
            {0, 1, 2, 4, 3, 5, 6, 2, 1, 2, 7, 5},
            {1, 2, noFace, 0, noFace, noFace, noFace, 0, noFace, noFace, noFace, noFace}},
        AdjacencyCase{"a face with a repeated corner, indices past the vertices",
                      {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}},
                      {0, 0, 1, 0, 1, 2, 1, 0, 9, 9, 0, 2},
                      {noFace, 2, 1, 0, noFace, 3, 0, 3, noFace, 2, 1, noFace}}));

TEST(SortFacesByAttribute, StableRunsWithVertexRanges) {
    Mesh mesh = meshOf({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 2, 0}}, {0, 1, 2, 1, 3, 2, 2, 3, 4},
                       {1, 0, 1});
    const SortedFaces sorted = sortFacesByAttribute(mesh);
    // Each place holds the old number of the face now there. Faces 0 and 2 share attribute 1 and
    // keep their order.
    EXPECT_EQ(sorted.faceOrder, (std::vector<std::uint32_t>{1, 0, 2}));
    EXPECT_EQ(sorted.indices, (std::vector<std::uint32_t>{1, 3, 2, 0, 1, 2, 2, 3, 4}));
    ASSERT_EQ(sorted.table.size(), 2u);
    EXPECT_EQ(sorted.table[0].attributeId, 0u);
    EXPECT_EQ(sorted.table[0].faceCount, 1u);
    EXPECT_EQ(sorted.table[1].attributeId, 1u);
    EXPECT_EQ(sorted.table[1].faceStart, 1u);
    EXPECT_EQ(sorted.table[1].faceCount, 2u);
    EXPECT_EQ(sorted.table[1].vertexStart, 0u);
    // Faces 0 and 2 use vertices 0 to 4, which makes the range start at 0 and span 5.
    EXPECT_EQ(sorted.table[1].vertexCount, 5u);
}

TEST(ComputeBoundingSphere, CentreIsTheAverageNotTheBoxMiddle) {
    struct Case {
        std::vector<Vec3> points;
        Vec3 centre;
        float radius;
    };
    // In the last case the box middle would be x = 2 with radius 2, so the expected values tell
    // the two methods apart.
    const Case cases[] = {
        {{{1, 2, 3}}, {1, 2, 3}, 0},
        {{{-1, 0, 0}, {1, 0, 0}}, {0, 0, 0}, 1},
        // Three points at x = 0 and one at x = 4: the average sits at x = 1, radius 3.
        {{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {4, 0, 0}}, {1, 0, 0}, 3},
    };
    for (const Case& c : cases) {
        Vec3 centre;
        // Starting at -1 shows that the single point's radius of 0 was really written.
        float radius = -1;
        ASSERT_EQ(computeBoundingSphere(c.points.data(), c.points.size(), centre, radius), S_OK);
        expectNear(centre, c.centre);
        EXPECT_NEAR(radius, c.radius, 1e-5f);
    }
    Vec3 centre;
    float radius = 0;
    EXPECT_EQ(computeBoundingSphere(nullptr, 0, centre, radius), E_INVALIDARG);
}

} // namespace
} // namespace tessivo

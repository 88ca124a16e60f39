// The mesh the loader makes of one parsed mesh record: fans, vertices split where a position meets
// several normals, and skin weights that follow the split vertices.
#include "model/hierarchy/hierarchy.h"
#include "model/xfile/xfile.h"

#include <gtest/gtest.h>

namespace tessivo {
namespace {

// The four positions of the record take vertices 0 to 3, so an index of 4 or more in the expected
// lists names a copy made by the split. faces and normalFaces run in step, corner by corner, and
// indices holds three entries for each triangle after the fans are cut.
struct SplitCase {
    std::string label;
    std::vector<std::vector<std::uint32_t>> faces;
    std::vector<std::vector<std::uint32_t>> normalFaces;
    std::vector<std::uint32_t> skinnedVertices; // one bone, weight 0.1 * (i + 1) for the i-th
    std::vector<std::uint32_t> indices;
    std::vector<std::uint32_t> vertexNormals; // index into the record's normals, per vertex
    std::vector<std::uint32_t> boneVertices;
    std::vector<float> boneWeights;
};

// GoogleTest finds this by argument-dependent lookup and prints the label for a failing parameter.
// It must stay in the namespace of SplitCase to be found.
void PrintTo(const SplitCase& c, std::ostream* os) {
    *os << c.label;
}

class SplitVertices : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitVertices, CopiesFollowThePositionsInTheOrderTheCornersMeetThem) {
    const SplitCase& c = GetParam();
    xfile::XMesh source;
    source.positions = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    // Three different axes, so that comparing a vertex's normal tells which entry of this list it
    // came from.
    source.normals = {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}};
    source.faces = c.faces;
    source.normalFaces = c.normalFaces;
    xfile::XSkinWeights bone;
    bone.transformNodeName = "Bone";
    for (std::size_t i = 0; i < c.skinnedVertices.size(); ++i) {
        bone.vertexIndices.push_back(c.skinnedVertices[i]);
        // The product for i = 2 rounds to the same float as 0.3f, which the exact comparison of
        // boneWeights relies on.
        bone.weights.push_back(0.1f * static_cast<float>(i + 1));
    }
    source.skinWeights.push_back(bone);

    LoadedMesh loaded;
    ASSERT_EQ(buildLoadedMesh(source, loaded), S_OK);
    const Mesh& mesh = *loaded.mesh;
    EXPECT_EQ(mesh.indices, c.indices);
    // vertexNormals is indexed by v below, so the sizes have to agree first.
    ASSERT_EQ(mesh.vertices.size(), c.vertexNormals.size());
    for (std::size_t v = 0; v < mesh.vertices.size(); ++v) {
        const Vec3 expected = source.normals[c.vertexNormals[v]];
        EXPECT_EQ(mesh.vertices[v].normal.x, expected.x) << "vertex " << v;
        EXPECT_EQ(mesh.vertices[v].normal.y, expected.y) << "vertex " << v;
        EXPECT_EQ(mesh.vertices[v].normal.z, expected.z) << "vertex " << v;
    }
    ASSERT_NE(loaded.skin, nullptr);
    // The skin must count the copies too, not just the four positions.
    EXPECT_EQ(loaded.skin->vertexCount, mesh.vertices.size());
    ASSERT_EQ(loaded.skin->bones.size(), 1u);
    EXPECT_EQ(loaded.skin->bones[0].vertices, c.boneVertices);
    EXPECT_EQ(loaded.skin->bones[0].weights, c.boneWeights);
}

// In the shared-edge case the second face brings normal 1 to position 2, which already has normal
// 0, so that corner becomes vertex 4. Position 3 is first met with normal 1 and keeps its own
// vertex, while position 0 is copied as vertex 5. The bone lists a copy right behind its position
// with the same weight, so {0, 2, 3} grows to {0, 5, 2, 4, 3}.
INSTANTIATE_TEST_SUITE_P(
    Records, SplitVertices,
    ::testing::Values(SplitCase{"one normal per position: no copies",
                                {{0, 1, 2}, {0, 2, 3}},
                                {{0, 0, 0}, {0, 0, 0}},
                                {2, 0},
                                {0, 1, 2, 0, 2, 3},
                                {0, 0, 0, 0},
                                {2, 0},
                                {0.1f, 0.2f}},
                      SplitCase{"a shared edge with another normal: both ends copied, in corner order",
                                {{0, 1, 2}, {2, 3, 0}},
                                {{0, 0, 0}, {1, 1, 1}},
                                {0, 2, 3},
                                {0, 1, 2, 4, 3, 5},
                                {0, 0, 0, 1, 1, 1},
                                {0, 5, 2, 4, 3},
                                {0.1f, 0.1f, 0.2f, 0.2f, 0.3f}},
                      SplitCase{
                          "one position with three normals: two copies, a repeated pair reuses its copy",
                          {{0, 1, 2}, {0, 2, 3}, {0, 3, 1}, {0, 1, 3}},
                          {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {1, 0, 0}},
                          {1, 0},
                          {0, 1, 2, 4, 2, 3, 5, 3, 1, 4, 1, 3},
                          {0, 0, 0, 0, 1, 2},
                          {1, 0, 4, 5},
                          {0.1f, 0.2f, 0.2f, 0.2f}},
                      SplitCase{"a pentagon's fan shares its first corner's copy",
                                {{0, 1, 2}, {1, 2, 3, 0, 2}},
                                {{0, 0, 0}, {1, 1, 1, 1, 1}},
                                {2},
                                {0, 1, 2, 4, 5, 3, 4, 3, 6, 4, 6, 5},
                                {0, 0, 0, 1, 1, 1, 1},
                                {2, 5},
                                {0.1f, 0.1f}}));

} // namespace
} // namespace tessivo

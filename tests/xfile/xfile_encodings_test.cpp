// The three encodings of one file (text, binary, MSZIP-compressed binary) must give the same records.
#include "xfile_test_support.h"
#include "tests/support/test_models.h"

#include <gtest/gtest.h>

namespace tessivo::xfile {
namespace {

using testing::parseModelFile;

// EXPECT_NEAR accepts a difference equal to the tolerance, so a tolerance of 0 demands equal
// values, and the same helper serves both exact and rounded pairs. A NaN on either side fails.
void expectNear(const Mat4& a, const Mat4& b, float tolerance, const std::string& where) {
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            EXPECT_NEAR(a.m[r][c], b.m[r][c], tolerance) << where << " [" << r << "][" << c << "]";
        }
    }
}

// Each list has its size asserted before the loop that indexes both sides. A failed ASSERT leaves
// only this function, so the caller still goes on to the next mesh.
void expectSameMesh(const XMesh& a, const XMesh& b, float tolerance) {
    const std::string where = "mesh '" + a.name + "'";
    EXPECT_EQ(a.name, b.name);
    ASSERT_EQ(a.positions.size(), b.positions.size()) << where;
    for (std::size_t i = 0; i < a.positions.size(); ++i) {
        EXPECT_NEAR(a.positions[i].x, b.positions[i].x, tolerance) << where << " vertex " << i;
        EXPECT_NEAR(a.positions[i].y, b.positions[i].y, tolerance) << where << " vertex " << i;
        EXPECT_NEAR(a.positions[i].z, b.positions[i].z, tolerance) << where << " vertex " << i;
    }
    // Indices are whole numbers and get no tolerance. The nested vectors compare count, order and
    // starting corner, so {0, 2, 1} and {2, 1, 0} differ although they describe the same triangle.
    EXPECT_EQ(a.faces, b.faces) << where;
    ASSERT_EQ(a.normals.size(), b.normals.size()) << where;
    for (std::size_t i = 0; i < a.normals.size(); ++i) {
        EXPECT_NEAR(a.normals[i].x, b.normals[i].x, tolerance) << where << " normal " << i;
        EXPECT_NEAR(a.normals[i].y, b.normals[i].y, tolerance) << where << " normal " << i;
        EXPECT_NEAR(a.normals[i].z, b.normals[i].z, tolerance) << where << " normal " << i;
    }
    EXPECT_EQ(a.normalFaces, b.normalFaces) << where;
    ASSERT_EQ(a.textureCoords.size(), b.textureCoords.size()) << where;
    for (std::size_t i = 0; i < a.textureCoords.size(); ++i) {
        EXPECT_NEAR(a.textureCoords[i][0], b.textureCoords[i][0], tolerance) << where << " uv " << i;
        EXPECT_NEAR(a.textureCoords[i][1], b.textureCoords[i][1], tolerance) << where << " uv " << i;
    }
    EXPECT_EQ(a.hasVertexColors, b.hasVertexColors) << where;
    EXPECT_EQ(a.faceMaterials, b.faceMaterials) << where;
    ASSERT_EQ(a.materials.size(), b.materials.size()) << where;
    for (std::size_t i = 0; i < a.materials.size(); ++i) {
        EXPECT_EQ(a.materials[i].name, b.materials[i].name) << where;
        EXPECT_EQ(a.materials[i].textureFilename, b.materials[i].textureFilename) << where;
        EXPECT_NEAR(a.materials[i].faceColor.x, b.materials[i].faceColor.x, tolerance) << where;
        EXPECT_NEAR(a.materials[i].faceColor.w, b.materials[i].faceColor.w, tolerance) << where;
        // The power can be far larger than the other values and needs a wider margin. Near the
        // cube's 96.07843 adjacent floats lie about 0.0000076 apart, so a tolerance of 1e-6 would
        // reject even neighbours, while 1e-4 leaves room for rounded text. A tolerance of 0 stays
        // 0 and still asks for equality.
        EXPECT_NEAR(a.materials[i].power, b.materials[i].power, tolerance * 100) << where;
        EXPECT_NEAR(a.materials[i].specularColor.y, b.materials[i].specularColor.y, tolerance) << where;
    }
    EXPECT_EQ(a.hasSkinHeader, b.hasSkinHeader) << where;
    EXPECT_EQ(a.maxSkinWeightsPerVertex, b.maxSkinWeightsPerVertex) << where;
    EXPECT_EQ(a.maxSkinWeightsPerFace, b.maxSkinWeightsPerFace) << where;
    EXPECT_EQ(a.boneCount, b.boneCount) << where;
    // Bones are paired by position, not by name, so the same bones in another order count as a
    // difference.
    ASSERT_EQ(a.skinWeights.size(), b.skinWeights.size()) << where;
    for (std::size_t i = 0; i < a.skinWeights.size(); ++i) {
        const XSkinWeights& sa = a.skinWeights[i];
        const XSkinWeights& sb = b.skinWeights[i];
        EXPECT_EQ(sa.transformNodeName, sb.transformNodeName) << where;
        EXPECT_EQ(sa.vertexIndices, sb.vertexIndices) << where << " bone " << sa.transformNodeName;
        ASSERT_EQ(sa.weights.size(), sb.weights.size()) << where;
        for (std::size_t w = 0; w < sa.weights.size(); ++w) {
            EXPECT_NEAR(sa.weights[w], sb.weights[w], tolerance) << where << " bone " << sa.transformNodeName;
        }
        expectNear(sa.matrixOffset, sb.matrixOffset, tolerance, where + " offset of " + sa.transformNodeName);
    }
}

// Walks both trees together, depth first, and pairs children by index. When an ASSERT stops the
// comparison of one child, only that call returns and its siblings are still compared.
void expectSameFrame(const XFrame& a, const XFrame& b, float tolerance) {
    EXPECT_EQ(a.name, b.name);
    expectNear(a.transform, b.transform, tolerance, "frame '" + a.name + "'");
    ASSERT_EQ(a.meshes.size(), b.meshes.size()) << a.name;
    for (std::size_t i = 0; i < a.meshes.size(); ++i) {
        expectSameMesh(a.meshes[i], b.meshes[i], tolerance);
    }
    ASSERT_EQ(a.children.size(), b.children.size()) << a.name;
    for (std::size_t i = 0; i < a.children.size(); ++i) {
        expectSameFrame(a.children[i], b.children[i], tolerance);
    }
}

// Compares frames, loose meshes and animations in list order. The helpers report failures through
// GoogleTest and return nothing, so this function carries on after a mismatch inside a frame or
// mesh and one run can show several differences.
void expectSameScene(const XScene& a, const XScene& b, float tolerance) {
    ASSERT_EQ(a.rootFrames.size(), b.rootFrames.size());
    for (std::size_t i = 0; i < a.rootFrames.size(); ++i) {
        expectSameFrame(a.rootFrames[i], b.rootFrames[i], tolerance);
    }
    ASSERT_EQ(a.topLevelMeshes.size(), b.topLevelMeshes.size());
    for (std::size_t i = 0; i < a.topLevelMeshes.size(); ++i) {
        expectSameMesh(a.topLevelMeshes[i], b.topLevelMeshes[i], tolerance);
    }
    EXPECT_EQ(a.ticksPerSecond, b.ticksPerSecond);
    ASSERT_EQ(a.animationSets.size(), b.animationSets.size());
    for (std::size_t s = 0; s < a.animationSets.size(); ++s) {
        const XAnimationSet& sa = a.animationSets[s];
        const XAnimationSet& sb = b.animationSets[s];
        EXPECT_EQ(sa.name, sb.name);
        ASSERT_EQ(sa.animations.size(), sb.animations.size()) << sa.name;
        for (std::size_t i = 0; i < sa.animations.size(); ++i) {
            const XAnimation& aa = sa.animations[i];
            const XAnimation& ab = sb.animations[i];
            EXPECT_EQ(aa.frameName, ab.frameName);
            // Presence and value are compared separately, so an animation that leaves the option
            // out does not match one that states it, even when openClosed is equal in both.
            EXPECT_EQ(aa.openClosedPresent, ab.openClosedPresent);
            EXPECT_EQ(aa.openClosed, ab.openClosed);
            ASSERT_EQ(aa.keys.size(), ab.keys.size()) << aa.frameName;
            for (std::size_t k = 0; k < aa.keys.size(); ++k) {
                EXPECT_EQ(aa.keys[k].type, ab.keys[k].type) << aa.frameName;
                ASSERT_EQ(aa.keys[k].keys.size(), ab.keys[k].keys.size()) << aa.frameName;
                for (std::size_t t = 0; t < aa.keys[k].keys.size(); ++t) {
                    // Key times are integers and must be equal; only the key values get the
                    // tolerance.
                    EXPECT_EQ(aa.keys[k].keys[t].time, ab.keys[k].keys[t].time);
                    // The number of values depends on the kind of key, for example four for a
                    // rotation, three for a position and sixteen for a matrix, so it is checked
                    // for each key before indexing.
                    ASSERT_EQ(aa.keys[k].keys[t].values.size(), ab.keys[k].keys[t].values.size());
                    for (std::size_t v = 0; v < aa.keys[k].keys[t].values.size(); ++v) {
                        EXPECT_NEAR(aa.keys[k].keys[t].values[v], ab.keys[k].keys[t].values[v], tolerance);
                    }
                }
            }
        }
    }
}

// The paths are plain pointers and are not owned. The rows use string literals, which live as long
// as the program.
struct EncodingPair {
    const char* reference;
    const char* other;
    float tolerance; // text keeps six decimals; binary and its compressed form are bit-equal
};

// Without this overload a failure would show the raw bytes of the struct, which are mostly pointer
// values and say nothing about the files.
void PrintTo(const EncodingPair& pair, std::ostream* os) {
    *os << pair.reference << " vs " << pair.other;
}

// One fixture serves both instantiations below; their prefixes, RealFiles and Generated, keep the
// test names apart.
class EncodingsGiveTheSameScene : public ::testing::TestWithParam<EncodingPair> {};

TEST_P(EncodingsGiveTheSameScene, RecordsMatch) {
    TESSIVO_SKIP_WITHOUT_MODEL(GetParam().reference);
    TESSIVO_SKIP_WITHOUT_MODEL(GetParam().other);
    XScene reference;
    XScene other;
    std::string error;
    // The reference has to parse before the other file is tried, since error is shared and a
    // failed parse leaves nothing worth comparing.
    ASSERT_EQ(parseModelFile(GetParam().reference, reference, error), xOk) << error;
    ASSERT_EQ(parseModelFile(GetParam().other, other, error), xOk) << error;
    // Two empty scenes would match each other. Asking for a root frame in the reference is enough,
    // because the comparison then requires the same number in the other scene.
    ASSERT_FALSE(reference.rootFrames.empty());
    expectSameScene(reference, other, GetParam().tolerance);
}

// The cube pairs form a chain: text against binary with a small tolerance, then binary against
// compressed with none, so text and compressed agree within the first tolerance. Without a name
// generator the cases are numbered by position, so moving a row changes the test names.
INSTANTIATE_TEST_SUITE_P(
    RealFiles, EncodingsGiveTheSameScene,
    ::testing::Values(EncodingPair{"assimp/test_cube_text.x", "assimp/test_cube_binary.x", 1e-6f},
                      EncodingPair{"assimp/test_cube_binary.x", "assimp/test_cube_compressed.x", 0.0f},
                      EncodingPair{"dxsdk/bat_bin.x", "dxsdk/bat.x", 0.0f}));

// A generated skinned figure with several animation sets in every encoding against its text form.
INSTANTIATE_TEST_SUITE_P(
    Generated, EncodingsGiveTheSameScene,
    ::testing::Values(EncodingPair{"generated/figure.text", "generated/figure.binary", 0.0f},
                      EncodingPair{"generated/figure.text", "generated/figure.tzip", 0.0f},
                      EncodingPair{"generated/figure.text", "generated/figure.bzip", 0.0f},
                      EncodingPair{"generated/figure.text", "generated/figure.text64", 0.0f},
                      EncodingPair{"generated/figure.text", "generated/figure.binary64", 0.0f},
                      EncodingPair{"generated/figure.binary64", "generated/figure.bzip64", 0.0f},
                      EncodingPair{"generated/figure.text", "generated/figure.tzip64", 0.0f}));

// The cube's content, read from its text form, so that "the same" above is not "both empty".
TEST(TestCube, HoldsTheSkinnedCubeWithItsGlobalMaterial) {
    // Reading the compressed cube exercises inflating as well as parsing, and the pairs above tie
    // its content to the other two encodings.
    TESSIVO_SKIP_WITHOUT_MODEL("assimp/test_cube_compressed.x");
    XScene scene;
    std::string error;
    ASSERT_EQ(parseModelFile("assimp/test_cube_compressed.x", scene, error), xOk) << error;
    ASSERT_EQ(scene.rootFrames.size(), 1u);
    const XFrame& root = scene.rootFrames[0];
    EXPECT_EQ(root.name, "Root");
    EXPECT_FLOAT_EQ(root.transform.m[1][2], 1.0f); // rows 2 and 3 swap y and z
    EXPECT_FLOAT_EQ(root.transform.m[2][1], 1.0f);
    EXPECT_FLOAT_EQ(root.transform.m[1][1], 0.0f);
    ASSERT_EQ(root.children.size(), 1u);
    const XFrame& cube = root.children[0];
    EXPECT_EQ(cube.name, "Cube");
    ASSERT_EQ(cube.meshes.size(), 1u);
    const XMesh& mesh = cube.meshes[0];
    // Six sides with four vertices each make 24, and two triangles per side make 12 faces. Corners
    // are not shared between sides, so the last face, {20, 21, 23}, stays within the last block of
    // four.
    EXPECT_EQ(mesh.positions.size(), 24u);
    ASSERT_EQ(mesh.faces.size(), 12u);
    EXPECT_EQ(mesh.faces[0], (std::vector<std::uint32_t>{0, 2, 1}));
    EXPECT_EQ(mesh.faces[11], (std::vector<std::uint32_t>{20, 21, 23}));
    // EXPECT_FLOAT_EQ allows four float steps. 0.999999 lies about 17 steps from 1 and -1.000001
    // about 8 from -1, so a value rounded to a whole number would fail.
    EXPECT_FLOAT_EQ(mesh.positions[4].x, 0.999999f);
    EXPECT_FLOAT_EQ(mesh.positions[4].z, -1.000001f);
    EXPECT_EQ(mesh.normals.size(), 24u);
    EXPECT_EQ(mesh.textureCoords.size(), 24u);
    ASSERT_EQ(mesh.materials.size(), 1u);
    EXPECT_EQ(mesh.materials[0].name, "Material");
    // 163/255 is 0.6392157, about 3e-7 from the six-decimal value. That is just outside the four
    // steps of EXPECT_FLOAT_EQ at this size, hence the explicit tolerance.
    EXPECT_NEAR(mesh.materials[0].faceColor.x, 0.639216f, 1e-6f); // the binary form holds 163/255
    EXPECT_NEAR(mesh.materials[0].power, 96.078430f, 1e-4f);
    // The parentheses matter: they build twelve zeros, one per face, while braces would build a
    // list of the two numbers 12 and 0.
    EXPECT_EQ(mesh.faceMaterials, std::vector<std::uint32_t>(12, 0));
    EXPECT_TRUE(mesh.hasSkinHeader);
    EXPECT_EQ(mesh.boneCount, 1);
    ASSERT_EQ(mesh.skinWeights.size(), 1u);
    // The bone has the same name as the frame that holds the mesh, and its 24 entries equal the
    // vertex count.
    EXPECT_EQ(mesh.skinWeights[0].transformNodeName, "Cube");
    EXPECT_EQ(mesh.skinWeights[0].vertexIndices.size(), 24u);
    EXPECT_FLOAT_EQ(mesh.skinWeights[0].matrixOffset.m[1][2], 1.0f);
    EXPECT_EQ(scene.ticksPerSecond, 24u);
}

} // namespace
} // namespace tessivo::xfile

// The crafted files (each one fault or corner of the format) and the malformed files: each either
// parses with the structure stated here or is refused with xErrorFail and a reason.
#include "xfile_test_support.h"
#include "tests/support/test_models.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>

namespace tessivo::xfile {
namespace {

using testing::findFrame;
using testing::parseModelFile;
using testing::readModelFile;

// One row of the table below. Only one of the last two members is used per row: with an empty
// refusal the test calls check, so check must hold a function, since calling an empty
// std::function throws std::bad_function_call. With a refusal, check is not called and can be
// nullptr.
struct CraftedFile {
    std::string path;
    std::string refusal;                      // empty: the file parses; else a part of the reason
    std::function<void(const XScene&)> check; // the structure a parsed file must have
};

// Counts with EXPECT because ASSERT macros need a function that returns void. With no mesh, at(0)
// throws std::out_of_range, which ends the check as a failure instead of reading past the end.
// With two meshes the count is reported and the caller goes on with the first. The result refers
// to the XMesh behind the pointer, not to the local vector, so it can be used after the return.
const XMesh& onlyMesh(const XScene& scene) {
    const std::vector<const XMesh*> meshes = testing::allMeshes(scene);
    EXPECT_EQ(meshes.size(), 1u);
    return *meshes.at(0);
}

// The table is a function-local static, built on the first call, so it is ready whenever the suite
// instantiation at the end asks for it, whatever order other statics are set up in.
const std::vector<CraftedFile>& craftedFiles() {
    static const std::vector<CraftedFile> files = {
        {"crafted/A_global_material_ref.x", "",
         [](const XScene& scene) {
             const XMesh& mesh = onlyMesh(scene);
             // An ASSERT inside one of these lambdas returns from the lambda only. It stands
             // before each group of indexed reads that a wrong size would send out of range.
             ASSERT_EQ(mesh.materials.size(), 1u); // the reference picks the second global material
             EXPECT_EQ(mesh.materials[0].name, "Blue");
             EXPECT_EQ(mesh.materials[0].textureFilename, "blue.png");
             EXPECT_FLOAT_EQ(mesh.materials[0].faceColor.z, 1.0f);
             EXPECT_FLOAT_EQ(mesh.materials[0].faceColor.x, 0.0f);
             // Face indices count within the mesh's own material list. That list holds just the
             // referenced material, so both faces say 0 although Blue is the second material of
             // the file.
             EXPECT_EQ(mesh.faceMaterials, (std::vector<std::uint32_t>{0, 0}));
         }},
        {"crafted/B_skin_zero_weights.x", "",
         [](const XScene& scene) {
             const XMesh& mesh = onlyMesh(scene);
             ASSERT_EQ(mesh.skinWeights.size(), 2u); // the bone without weights is kept
             EXPECT_EQ(mesh.skinWeights[0].transformNodeName, "Root");
             EXPECT_EQ(mesh.skinWeights[0].vertexIndices, (std::vector<std::uint32_t>{0, 1, 2, 3}));
             EXPECT_EQ(mesh.skinWeights[1].transformNodeName, "Bone");
             // A bone with no entries has two empty lists but still takes its place in
             // skinWeights, so code that walks the bones has to accept empty ones.
             EXPECT_TRUE(mesh.skinWeights[1].vertexIndices.empty());
             EXPECT_TRUE(mesh.skinWeights[1].weights.empty());
         }},
        {"crafted/C_face_index_eq_nverts.x", "face 0 uses index 4 of 4", nullptr},
        {"crafted/D_normal_index_oob.x", "normal face 1 uses index 100000 of 1", nullptr},
        {"crafted/E_matlist_no_materials.x", "",
         [](const XScene& scene) {
             const XMesh& mesh = onlyMesh(scene);
             EXPECT_TRUE(mesh.materials.empty()); // left to the loader's default material
             // The faces keep index 0 while the material list is empty, so a user of the mesh has
             // to check the list before looking a face's material up in it.
             EXPECT_EQ(mesh.faceMaterials, (std::vector<std::uint32_t>{0, 0}));
         }},
        {"crafted/F_long_frame_name.x", "",
         [](const XScene& scene) {
             const std::vector<std::uint8_t> bytes = readModelFile("crafted/F_long_frame_name.x");
             // The expected name length comes from the raw file, so the file can be regenerated
             // with another length. This works only while the name holds the file's sole capital N
             // letters: one more anywhere, such as in a MeshNormals block, would make the expected
             // name one letter too long.
             const auto letters = static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), 'N'));
             ASSERT_EQ(scene.rootFrames.size(), 1u);
             // Guards the test data itself: the name must be longer than 1023 characters, or the
             // comparison after it would not show that long names survive uncut.
             EXPECT_GT(letters, 1023u);
             EXPECT_EQ(scene.rootFrames[0].name, std::string(letters, 'N'));
             EXPECT_EQ(scene.rootFrames[0].meshes.size(), 1u);
         }},
        {"crafted/G_skin_vertex_oob.x", "skin weight for vertex 3000000 of 4", nullptr},
        {"crafted/H_two_roots_global_mesh.x", "",
         [](const XScene& scene) {
             ASSERT_EQ(scene.rootFrames.size(), 2u);
             EXPECT_EQ(scene.rootFrames[0].name, "A");
             EXPECT_EQ(scene.rootFrames[1].name, "B");
             // A mesh outside any frame goes into topLevelMeshes and is attached to neither root,
             // so code that walks only the frames will not meet it.
             ASSERT_EQ(scene.topLevelMeshes.size(), 1u);
             EXPECT_EQ(scene.topLevelMeshes[0].name, "Loose");
         }},
        {"crafted/J_face_material_oob.x", "face 1 uses material 5 of 1", nullptr},
        {"crafted/L_unnamed_child_mesh.x", "",
         [](const XScene& scene) {
             ASSERT_EQ(scene.rootFrames.size(), 1u);
             const XFrame& root = scene.rootFrames[0];
             EXPECT_TRUE(root.meshes.empty()); // nothing is folded into the parent
             ASSERT_EQ(root.children.size(), 1u);
             EXPECT_EQ(root.children[0].name, "");
             // Row 3 of the matrix holds the translation, so this is x = 5. Folding the unnamed
             // frame into its parent would lose this offset for the mesh inside it.
             EXPECT_FLOAT_EQ(root.children[0].transform.m[3][0], 5.0f);
             ASSERT_EQ(root.children[0].meshes.size(), 1u);
             EXPECT_EQ(root.children[0].meshes[0].name, "Inner");
         }},
        {"crafted/M_zero_weight_bone_missing_frame.x", "",
         [](const XScene& scene) {
             const XMesh& mesh = onlyMesh(scene);
             ASSERT_EQ(mesh.skinWeights.size(), 3u); // kept as written: the loader decides
             EXPECT_EQ(mesh.skinWeights[1].transformNodeName, "Bone");
             // These entries exist and weigh zero, unlike a bone with no entries at all, and both
             // forms get through the parser.
             EXPECT_EQ(mesh.skinWeights[1].weights, (std::vector<float>{0, 0}));
             EXPECT_EQ(mesh.skinWeights[2].transformNodeName, "NoSuchFrame");
             EXPECT_EQ(mesh.skinWeights[2].vertexIndices, (std::vector<std::uint32_t>{2}));
             EXPECT_EQ(mesh.skinWeights[2].weights, (std::vector<float>{0.5f})); // not normalised
             // A bone may name a frame that the scene does not have. Parsing does not resolve the
             // name, so whoever binds bones to frames must handle a null result from findFrame.
             EXPECT_EQ(findFrame(scene, "NoSuchFrame"), nullptr);
         }},
        {"crafted/P_frame_reference.x", "",
         [](const XScene& scene) {
             ASSERT_EQ(scene.rootFrames.size(), 2u);
             EXPECT_EQ(scene.rootFrames[0].name, "Shared");
             const XFrame& root = scene.rootFrames[1];
             EXPECT_EQ(root.name, "Root");
             ASSERT_EQ(root.children.size(), 1u); // the reference instances the earlier frame
             EXPECT_EQ(root.children[0].name, "Shared");
         }},
        {"crafted/R_two_meshes_one_frame.x", "",
         [](const XScene& scene) {
             ASSERT_EQ(scene.rootFrames.size(), 1u);
             ASSERT_EQ(scene.rootFrames[0].meshes.size(), 2u);
             EXPECT_EQ(scene.rootFrames[0].meshes[0].name, "MeshA");
             EXPECT_EQ(scene.rootFrames[0].meshes[1].name, "MeshB");
         }},
        {"crafted/S_quad.x", "",
         [](const XScene& scene) {
             const XMesh& mesh = onlyMesh(scene);
             ASSERT_EQ(mesh.faces.size(), 1u); // kept as the polygon it is
             // Faces can have more than three corners, so code that needs triangles has to split
             // them itself.
             EXPECT_EQ(mesh.faces[0], (std::vector<std::uint32_t>{0, 1, 3, 2}));
         }},
        {"crafted/T_texture_paths.x", "",
         [](const XScene& scene) {
             const XMesh& mesh = onlyMesh(scene);
             ASSERT_EQ(mesh.materials.size(), 1u);
             // The bytes between the quotes, backslashes not unescaped.
             EXPECT_EQ(mesh.materials[0].textureFilename, "tex\\\\\\\\sub\\\\\\\\Skin.DDS");
         }},
        {"crafted/U_anim_partial.x", "",
         [](const XScene& scene) {
             // A rate of zero gets through the parser, so code that divides by ticksPerSecond has
             // to deal with zero first.
             EXPECT_EQ(scene.ticksPerSecond, 0u);
             ASSERT_EQ(scene.animationSets.size(), 2u); // the empty set is kept
             const XAnimationSet& run = scene.animationSets[0];
             EXPECT_EQ(run.name, "Run");
             ASSERT_EQ(run.animations.size(), 2u);
             EXPECT_EQ(run.animations[0].frameName, "Bone");
             // An animation holds only the key lists it was given. Bone has rotation alone and
             // Ghost position alone; missing kinds are absent, not filled with identity keys.
             ASSERT_EQ(run.animations[0].keys.size(), 1u);
             EXPECT_EQ(run.animations[0].keys[0].type, XKeyType::Rotation);
             ASSERT_EQ(run.animations[0].keys[0].keys.size(), 2u);
             EXPECT_EQ(run.animations[0].keys[0].keys[1].time, 100u);
             // With w first, values[3] is z. 0.7071068 is the sine of 45 degrees, the half angle
             // of a quarter turn about z.
             EXPECT_FLOAT_EQ(run.animations[0].keys[0].keys[1].values[3], 0.7071068f);
             EXPECT_EQ(run.animations[1].frameName, "Ghost");
             ASSERT_EQ(run.animations[1].keys.size(), 1u);
             EXPECT_EQ(run.animations[1].keys[0].type, XKeyType::Position);
             EXPECT_EQ(run.animations[1].keys[0].keys[0].values, (std::vector<float>{1, 2, 3}));
             EXPECT_EQ(scene.animationSets[1].name, "");
             EXPECT_TRUE(scene.animationSets[1].animations.empty());
         }},
        {"crafted/V_duplicate_frame_names.x", "",
         [](const XScene& scene) {
             ASSERT_EQ(scene.rootFrames.size(), 1u);
             // Siblings with equal names stay two frames and are neither merged nor renamed, so a
             // lookup by name alone cannot tell them apart.
             ASSERT_EQ(scene.rootFrames[0].children.size(), 2u);
             EXPECT_EQ(scene.rootFrames[0].children[0].name, "Same");
             EXPECT_EQ(scene.rootFrames[0].children[1].name, "Same");
         }},
        {"crafted/W_truncated.x", "Mesh vertex list claims 4", nullptr},
        {"crafted/X_huge_count.x", "Mesh vertex list claims 4000000000", nullptr},
        {"crafted/Y_integer_floats_with_commas.x", "",
         [](const XScene& scene) {
             const XFrame* child = findFrame(scene, "Child");
             ASSERT_NE(child, nullptr);
             EXPECT_EQ(child->transform.m[3][0], 5.0f);
             EXPECT_EQ(child->transform.m[3][1], 6.0f);
             EXPECT_EQ(child->transform.m[3][2], 7.0f);
             // Together with the translation this shows that commas do not shift the reading: a
             // number dropped or read twice would move the values after it to other cells.
             EXPECT_EQ(child->transform.m[0][0], 1.0f);
             EXPECT_EQ(child->transform.m[0][1], 0.0f);
         }},
        {"crafted/Z_convention_probe.x", "",
         [](const XScene& scene) {
             ASSERT_EQ(scene.rootFrames.size(), 1u);
             const Mat4& m = scene.rootFrames[0].transform; // rows as stored
             // The signs tell rows from columns: a transposed matrix would have -1 at [0][1] and 1
             // at [1][0], and its translation would leave row 3.
             EXPECT_EQ(m.m[0][1], 1.0f);
             EXPECT_EQ(m.m[1][0], -1.0f);
             EXPECT_EQ(m.m[3][0], 1.0f);
             EXPECT_EQ(m.m[3][2], 3.0f);
             const XMesh& mesh = onlyMesh(scene);
             EXPECT_EQ(mesh.positions[2].z, 10.0f);
             ASSERT_EQ(mesh.textureCoords.size(), 3u);
             // A flipped v would read 0.8 here.
             EXPECT_FLOAT_EQ(mesh.textureCoords[0][1], 0.2f); // v as written, not flipped
             EXPECT_EQ(mesh.normalFaces, (std::vector<std::vector<std::uint32_t>>{{0, 0, 0}}));
             EXPECT_EQ(mesh.skinWeights[0].matrixOffset.m[3][1], -2.0f);
             ASSERT_EQ(scene.animationSets.size(), 2u);
             const XAnimation& spin = scene.animationSets[0].animations.at(0);
             ASSERT_EQ(spin.keys.size(), 3u);
             EXPECT_EQ(spin.keys[0].type, XKeyType::Rotation);
             EXPECT_EQ(spin.keys[0].keys[0].values,
                       (std::vector<float>{0.707107f, 0, 0, -0.707107f})); // w first
             EXPECT_EQ(spin.keys[1].type, XKeyType::Scale);
             EXPECT_EQ(spin.keys[2].type, XKeyType::Position);
             EXPECT_EQ(spin.keys[2].keys[0].values, (std::vector<float>{1, 2, 3}));
             const XAnimation& matrix = scene.animationSets[1].animations.at(0);
             ASSERT_EQ(matrix.keys.size(), 1u);
             EXPECT_EQ(matrix.keys[0].type, XKeyType::Matrix);
             ASSERT_EQ(matrix.keys[0].keys[0].values.size(), 16u);
             // The sixteen values run row by row, at index 4 * row + column. Index 4 is therefore
             // [1][0] and index 12 is [3][0], with the same -1 and 1 as in the frame transform
             // checked above.
             EXPECT_EQ(matrix.keys[0].keys[0].values[4], -1.0f);
             EXPECT_EQ(matrix.keys[0].keys[0].values[12], 1.0f);
         }},
        {"assimp/malformed/malformed_skinweights_oob.x", "skin weight for vertex 1000000 of 24", nullptr},
        {"assimp/malformed/OV_GetNextToken", "compressed block 0 does not inflate", nullptr},
    };
    return files;
}

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of CraftedFile. It makes a failing case show its path rather than a dump of the object's bytes.
void PrintTo(const CraftedFile& file, std::ostream* os) {
    *os << file.path;
}

class CraftedFiles : public ::testing::TestWithParam<CraftedFile> {};

TEST_P(CraftedFiles, ParseWithTheStatedStructureOrAreRefused) {
    const CraftedFile& expected = GetParam();
    TESSIVO_SKIP_WITHOUT_MODEL(expected.path);
    XScene scene;
    std::string error;
    const std::int32_t result = parseModelFile(expected.path, scene, error);
    // The two outcomes need separate branches: searching a reason for an empty string succeeds at
    // position 0, so the refusal check would pass for any text.
    if (expected.refusal.empty()) {
        ASSERT_EQ(result, xOk) << error;
        EXPECT_EQ(error, "");
        expected.check(scene);
    } else {
        EXPECT_EQ(result, xErrorFail);
        // A part of the reason is enough, but the numbers in it pin the limit. In "index 4 of 4"
        // the valid indices are 0 to 3, so the first one past the end must already be refused.
        EXPECT_NE(error.find(expected.refusal), std::string::npos) << "reason: " << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << "one line: " << error;
        // A refused file must leave no partial result, even if frames were read before the fault.
        // The scene starts out empty here, so this does not show what happens to one filled
        // earlier.
        EXPECT_TRUE(scene.rootFrames.empty() && scene.topLevelMeshes.empty() && scene.animationSets.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(SharedModels, CraftedFiles, ::testing::ValuesIn(craftedFiles()),
                         [](const ::testing::TestParamInfo<CraftedFile>& info) {
                             const std::string& path = info.param.path;
                             // GoogleTest accepts only unique names of letters, digits and
                             // underscores. The first directory is dropped and other characters
                             // become underscores: "crafted/S_quad.x" gives "S_quad_x". A path
                             // without a slash stays whole, because npos + 1 wraps to 0. Rows that
                             // differ only in the first directory or in punctuation would collide.
                             std::string name;
                             for (char c : path.substr(path.find('/') + 1)) {
                                 // The cast is needed because std::isalnum is undefined for
                                 // negative values, which a plain char can have.
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             }
                             return name;
                         });

} // namespace
} // namespace tessivo::xfile

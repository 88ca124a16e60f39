// Every real model file parses, with the structure its text (or the measured table next to the files)
// shows: frame counts and names, meshes, materials and texture names, skins and animation sets.
#include "xfile_test_support.h"
#include "tests/support/test_models.h"

#include <gtest/gtest.h>

#include <cctype>

namespace tessivo::xfile {
namespace {

using testing::allMeshes;
using testing::findFrame;
using testing::forEachFrame;
using testing::parseModelFile;

// Matched with the scene's animation sets by position, so the order in the table counts. An empty
// name is a valid expectation, as in the row for Tiny/tiny.x.
struct AnimationSetFact {
    std::string name;
    std::size_t animations;
};

// Holds counts rather than contents, except for the texture names, which are compared in full.
struct MeshFact {
    std::size_t vertices;
    std::size_t faces;
    // Counts the skin weight records of the mesh, whether or not each names a different frame.
    std::size_t bones;
    // An empty list means no materials at all, while {""} means one material without a texture.
    // Four backslashes in the source are two in the string, because the names are compared
    // unescaped, as the file spells them.
    std::vector<std::string> textures; // one per material, "" for none; raw bytes between the quotes
};

struct RealFile {
    std::string path;
    // Counts the top-level frames only, while the next field counts the whole tree with the roots
    // included: tiny_4anim.x has 1 and 48.
    std::size_t rootFrames;
    std::size_t frames;
    std::size_t topLevelMeshes;
    std::uint32_t ticksPerSecond;
    // A sample, not the full list. An empty one checks no names and leaves the frame count to do
    // the work.
    std::vector<std::string> frameNames; // some frames that must exist, names byte-exact
    // The order must be that of allMeshes. In tiny_4anim.x the small mesh of 9 vertices comes
    // first because its frame is met before the one with the skin.
    std::vector<MeshFact> meshes;        // frame meshes depth-first, then top-level ones
    std::vector<AnimationSetFact> animationSets;
};

// The list is built on the first call and then kept, so it doesn't depend on the order in which
// globals are initialised when the tests are registered.
const std::vector<RealFile>& realFiles() {
    static const std::vector<RealFile> files = {
        {"assimp/Testwuson.X",
         2,
         39,
         0,
         4800,
         {"Wuson", "Root", "Spine_Back01"},
         {{3205, 3732, 37, {}}},
         {{"Wuson_Run", 39}, {"Wuson_Walk", 39}, {"Wuson_Bind", 39}}},
        {"assimp/anim_test.x", 3, 4, 0, 24, {"pCylinder1"}, {{1720, 840, 4, {""}}}, {{"cylinder_test", 4}}},
        {"assimp/test_cube_text.x", 1, 2, 0, 24, {"Root", "Cube"}, {{24, 12, 1, {""}}}, {}},
        {"assimp/test_cube_binary.x", 1, 2, 0, 24, {"Root", "Cube"}, {{24, 12, 1, {""}}}, {}},
        {"assimp/test_cube_compressed.x", 1, 2, 0, 24, {"Root", "Cube"}, {{24, 12, 1, {""}}}, {}},
        {"assimp/kwxport_test_cubewithvcolors.x",
         1,
         1,
         0,
         0,
         {},
         {{24,
           12,
           0,
           {"C:\\\\code\\\\sourceforge\\\\kwxport\\\\trunkMerged\\\\test\\\\data\\\\bottom.tga",
            "C:\\\\code\\\\sourceforge\\\\kwxport\\\\trunkMerged\\\\test\\\\data\\\\top.tga",
            "C:\\\\code\\\\sourceforge\\\\kwxport\\\\trunkMerged\\\\test\\\\data\\\\updown.tga"}}},
         {}},
        {"assimp/test.x", 1, 1, 0, 0, {}, {{24, 12, 0, {".\\\\test.png"}}}, {}},
        {"assimp/fromtruespace_bin32.x", 1, 1, 0, 0, {"FeedTheDinoGPU-0"}, {{4132, 6656, 0, {""}}}, {}},
        {"dxsdk/tiny_4anim.x",
         1,
         48,
         0,
         0,
         {"Scene_Root", "Bip01", "Bip01_Footsteps"},
         {{9, 8, 0, {""}}, {4884, 6841, 35, {"tiny\\\\Tiny_skin.dds"}}},
         {{"Loiter", 46}, {"Walk", 46}, {"Jog", 46}, {"Wave", 12}}},
        {"dxsdk/Tiny/tiny.x",
         1,
         48,
         0,
         0,
         {"Scene_Root", "Bip01"},
         {{4432, 6841, 35, {"Tiny_skin.dds"}}},
         {{"", 47}}},
        {"dxsdk/bat.x", 2, 91, 0, 0, {}, {{35313, 52256, 34, {"Bat_Albedo.jpg"}}}, {{"Anim-1", 45}}},
        {"dxsdk/bat_bin.x", 2, 91, 0, 0, {}, {{35313, 52256, 34, {"Bat_Albedo.jpg"}}}, {{"Anim-1", 45}}},
        {"dxsdk/Tiger/tiger.x", 0, 0, 1, 0, {}, {{303, 599, 0, {"tiger.bmp"}}}, {}},
        {"dxsdk/misc/sphere0.x", 0, 0, 1, 0, {}, {{56, 108, 0, {""}}}, {}},
    };
    return files;
}

// Makes GoogleTest name the file in a failure instead of printing the bytes of the struct.
void PrintTo(const RealFile& file, std::ostream* os) {
    *os << file.path;
}

class RealFiles : public ::testing::TestWithParam<RealFile> {};

TEST_P(RealFiles, ParseWithTheirStructure) {
    const RealFile& expected = GetParam();
    TESSIVO_SKIP_WITHOUT_MODEL(expected.path);
    XScene scene;
    std::string error;
    // Fatal, because everything below reads the scene. The parser's own reason is printed with the
    // failure.
    ASSERT_EQ(parseModelFile(expected.path, scene, error), xOk) << error;

    EXPECT_EQ(scene.rootFrames.size(), expected.rootFrames);
    // No total is stored in the scene, so the frames are counted by walking the tree.
    std::size_t frames = 0;
    forEachFrame(scene, [&](const XFrame&) { ++frames; });
    EXPECT_EQ(frames, expected.frames);
    for (const std::string& name : expected.frameNames) {
        EXPECT_NE(findFrame(scene, name), nullptr) << "frame " << name;
    }
    EXPECT_EQ(scene.topLevelMeshes.size(), expected.topLevelMeshes);
    EXPECT_EQ(scene.ticksPerSecond, expected.ticksPerSecond);

    // The pointers lead into scene, which therefore must stay unchanged while they are used.
    const std::vector<const XMesh*> meshes = allMeshes(scene);
    // Fatal, because the loop uses one index for both lists and a shorter table would be read past
    // its end.
    ASSERT_EQ(meshes.size(), expected.meshes.size());
    for (std::size_t i = 0; i < meshes.size(); ++i) {
        const XMesh& mesh = *meshes[i];
        const MeshFact& fact = expected.meshes[i];
        EXPECT_EQ(mesh.positions.size(), fact.vertices) << "mesh " << i;
        EXPECT_EQ(mesh.faces.size(), fact.faces) << "mesh " << i;
        EXPECT_EQ(mesh.skinWeights.size(), fact.bones) << "mesh " << i;
        // Gathered into one vector so that a single comparison covers the number of materials,
        // their order and their names.
        std::vector<std::string> textures;
        for (const XMaterial& material : mesh.materials) {
            textures.push_back(material.textureFilename);
        }
        EXPECT_EQ(textures, fact.textures) << "mesh " << i;
        // Every mesh with materials gives each face one of them.
        if (!mesh.materials.empty()) {
            // Fatal checks here keep a bad list from reporting one failure for each of several
            // thousand faces.
            ASSERT_EQ(mesh.faceMaterials.size(), mesh.faces.size());
            for (std::uint32_t m : mesh.faceMaterials) {
                ASSERT_LT(m, mesh.materials.size());
            }
        }
        // Every bone names a frame of the file in these well-formed files.
        for (const XSkinWeights& skin : mesh.skinWeights) {
            EXPECT_EQ(skin.vertexIndices.size(), skin.weights.size());
            // The bones of this one file are not looked up among its frames. Its indices and
            // weights are still checked for equal length.
            if (expected.path != "assimp/anim_test.x") {
                EXPECT_NE(findFrame(scene, skin.transformNodeName), nullptr)
                    << "bone " << skin.transformNodeName;
            }
        }
    }

    // The sets are compared by position below, so their number has to match before any is indexed.
    ASSERT_EQ(scene.animationSets.size(), expected.animationSets.size());
    for (std::size_t s = 0; s < scene.animationSets.size(); ++s) {
        const XAnimationSet& set = scene.animationSets[s];
        EXPECT_EQ(set.name, expected.animationSets[s].name);
        EXPECT_EQ(set.animations.size(), expected.animationSets[s].animations) << set.name;
        for (const XAnimation& animation : set.animations) {
            // An animation is tied to its frame by name alone, so a name cut short or altered by
            // the parser would show up here.
            EXPECT_NE(findFrame(scene, animation.frameName), nullptr)
                << set.name << " drives " << animation.frameName;
            for (const XAnimationKey& block : animation.keys) {
                // A key block that was read must hold at least one key. An animation with no
                // blocks at all still passes.
                EXPECT_FALSE(block.keys.empty()) << set.name;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(SharedModels, RealFiles, ::testing::ValuesIn(realFiles()),
                         [](const ::testing::TestParamInfo<RealFile>& info) {
                             std::string name;
                             for (char c : info.param.path) {
                                 // Turns "assimp/test.x" into "assimp_test_x". Paths that differ
                                 // only in punctuation would give the same name, which GoogleTest
                                 // rejects.
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             }
                             return name;
                         });

// Values read off the files' text by hand, one per kind of record.
TEST(RealFileValues, MatchTheFileText) {
    TESSIVO_SKIP_WITHOUT_MODEL("dxsdk/tiny_4anim.x");
    XScene scene;
    std::string error;
    ASSERT_EQ(parseModelFile("dxsdk/tiny_4anim.x", scene, error), xOk) << error;
    const XFrame* bip01 = findFrame(scene, "Bip01");
    ASSERT_NE(bip01, nullptr);
    // Entries away from the diagonal fix the layout: a matrix read with rows and columns swapped
    // would have the number for m[1][0] in m[0][1].
    EXPECT_FLOAT_EQ(bip01->transform.m[0][0], -0.139266f);
    EXPECT_FLOAT_EQ(bip01->transform.m[1][0], 0.990112f);
    EXPECT_FLOAT_EQ(bip01->transform.m[3][2], 251.458786f);
    // The footsteps' unnamed child frame holds an unnamed 9-vertex fan.
    ASSERT_EQ(findFrame(scene, "Bip01_Footsteps")->children.size(), 1u);
    // A reference into the scene. The frame has no name of its own to search for, so it is reached
    // through its parent.
    const XFrame& unnamed = findFrame(scene, "Bip01_Footsteps")->children[0];
    EXPECT_EQ(unnamed.name, "");
    EXPECT_FLOAT_EQ(unnamed.transform.m[0][0], 1.514240f);
    ASSERT_EQ(unnamed.meshes.size(), 1u);
    // Reading the third vertex also shows that the values before it were consumed in step.
    EXPECT_FLOAT_EQ(unnamed.meshes[0].positions[2].x, 4.242640f);
    EXPECT_FLOAT_EQ(unnamed.meshes[0].normals[0].z, 8.0f); // normals are kept as written, unnormalised
    // The second colour component, so a reader that shifts the colour by one value fails.
    EXPECT_FLOAT_EQ(unnamed.meshes[0].materials[0].faceColor.y, 0.792157f);
    // Loiter's first animation: a rotation block of two keys at ticks 0 and 63520.
    const XAnimation& first = scene.animationSets[0].animations[0];
    // Fatal, like the count of two below, because the next lines index into these lists.
    ASSERT_FALSE(first.keys.empty());
    EXPECT_EQ(first.keys[0].type, XKeyType::Rotation);
    ASSERT_EQ(first.keys[0].keys.size(), 2u);
    EXPECT_EQ(first.keys[0].keys[1].time, 63520u);
    // An exact comparison is fine here because 0 and 1 have exact float values. It also fixes the
    // order of the four numbers, with the 1 in front.
    EXPECT_EQ(first.keys[0].keys[1].values, (std::vector<float>{1, 0, 0, 0}));
}

TEST(RealFileValues, WusonBindHoldsOneKeyPerBlock) {
    TESSIVO_SKIP_WITHOUT_MODEL("assimp/Testwuson.X");
    XScene scene;
    std::string error;
    ASSERT_EQ(parseModelFile("assimp/Testwuson.X", scene, error), xOk) << error;
    // Index 2 is Wuson_Bind, the third set in the table's row for this file.
    const XAnimationSet& bind = scene.animationSets[2];
    // The animation's own name and the frame it drives are separate fields, and this file fills
    // both with different text.
    EXPECT_EQ(bind.animations[0].name, "Anim-Wuson_Bind-Wuson");
    EXPECT_EQ(bind.animations[0].frameName, "Wuson");
    for (const XAnimationKey& block : bind.animations[0].keys) {
        EXPECT_EQ(block.keys.size(), 1u);
    }
    EXPECT_TRUE(bind.animations[0].openClosedPresent);
}

} // namespace
} // namespace tessivo::xfile

// Loading real and crafted .X files through the enciphered asset path into models.
#include "model/allocate_hierarchy.h"
#include "model/texture_directory.h"
#include "model_test_support.h"
#include "tests/support/test_models.h"
#include "tools/modelgen/figure_generator.h"
#include "platform/event_log/event_log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>

namespace tessivo {
namespace {

using testing::containersOf;
using testing::forEachFrame;
using testing::frameCount;
using testing::ScratchFolder;
using testing::sharedModels;

// Every shared model file and picture, enciphered once under its own name, same layout.
ScratchFolder& enciphered() {
    // Built on the first call and kept on the heap, so that the folder goes when FolderCleanup
    // deletes it and not in the destruction of statics at exit. Tests share it and should only
    // read from it.
    static ScratchFolder* folder = [] {
        auto* f = new ScratchFolder;
        // The name serves as both source and target, so subfolders are kept and a model finds its
        // textures at the same relative places.
        for (const auto& [name, path] : test::allModelFiles()) {
            f->addShared(name, name);
        }
        return f;
    }();
    return *folder;
}

struct FolderCleanup : ::testing::Environment {
    // Runs after the last test. If no test has called enciphered() by then, this call builds the
    // folder first. Afterwards the folder is gone, so nothing may use it again.
    void TearDown() override { delete &enciphered(); }
};
// The variable is there for its initialiser, which registers the environment at start-up.
// GoogleTest takes ownership of the object, so it is not deleted here.
const auto* const cleanup = ::testing::AddGlobalTestEnvironment(new FolderCleanup);

// Only joins the paths: a file that is not there still gets a path, which the missing-file cases
// below rely on.
std::string scratchPath(const std::string& relative) {
    return (enciphered().path() / relative).string();
}

// One expected load. setNames and animationsPerSet run side by side, one entry per animation set;
// an empty setNames means that the model must have no controller at all. texturesPresent has
// entries only for materials that name a texture, so {} and {0} differ: nothing tried against
// tried and failed.
struct LoadCase {
    const char* file;
    int frames;
    std::vector<std::size_t> bonesPerContainer; // one entry per container, in walk order
    std::vector<std::string> setNames;
    std::vector<std::size_t> animationsPerSet;
    std::vector<int> texturesPresent; // per created texture: 1 loaded, 0 failed
};

// The files of the assimp-testmodels package (sharedOnes false) or of the DirectX SDK samples that
// only the shared folder has (true).
void checkRealFiles(bool sharedOnes) {
    const LoadCase cases[] = {
        {"assimp/Testwuson.X", 39, {37}, {"Wuson_Run", "Wuson_Walk", "Wuson_Bind"}, {39, 39, 39}, {}},
        {"assimp/test_cube_text.x", 2, {1}, {}, {}, {}},
        {"assimp/test_cube_binary.x", 2, {1}, {}, {}, {}},
        {"assimp/test_cube_compressed.x", 2, {1}, {}, {}, {}},
        // C:\... paths of the exporter's machine: found by their file names beside the model
        {"assimp/kwxport_test_cubewithvcolors.x", 1, {0}, {}, {}, {1, 1, 1}},
        {"assimp/test.x", 1, {0}, {}, {}, {1}},                               // .\test.png
        {"assimp/fromtruespace_bin32.x", 1, {0}, {}, {}, {}},
        {"dxsdk/tiny_4anim.x",
         48,
         {0, 35},
         {"Loiter", "Walk", "Jog", "Wave"},
         {46, 46, 46, 12},
         {1}}, // tiny\Tiny_skin.dds
        {"dxsdk/Tiny/tiny.x", 48, {35}, {""}, {47}, {1}},
        {"dxsdk/bat.x", 91, {34}, {"Anim-1"}, {45}, {0}}, // Bat_Albedo.jpg is missing
        {"dxsdk/bat_bin.x", 91, {34}, {"Anim-1"}, {45}, {0}},
        {"dxsdk/Tiger/tiger.x", 1, {0}, {}, {}, {1}}, // a mesh outside any frame gets a frame
        {"dxsdk/misc/sphere0.x", 1, {0}, {}, {}, {}},
    };
    for (const LoadCase& c : cases) {
        // rfind with position 0 tests for the prefix alone. With sharedOnes false, "assimp/test.x"
        // gives false != false and runs, while "dxsdk/bat.x" gives true != false and is passed
        // over.
        if ((std::string(c.file).rfind("dxsdk/", 0) == 0) != sharedOnes) {
            continue;
        }
        SCOPED_TRACE(c.file);
        CAllocateHierarchy model;
        ASSERT_EQ(model.loadFromFile(scratchPath(c.file)), S_OK);
        EXPECT_EQ(frameCount(model.rootFrame), c.frames);
        const auto containers = containersOf(model);
        ASSERT_EQ(containers.size(), c.bonesPerContainer.size());
        for (std::size_t i = 0; i < containers.size(); ++i) {
            const ModelMeshContainer& mc = *containers[i];
            // A container without a skin counts as 0 bones, which is how the table writes a rigid
            // mesh.
            EXPECT_EQ(mc.skinInfo ? mc.skinInfo->bones.size() : 0u, c.bonesPerContainer[i]);
            EXPECT_EQ(mc.materialTextures.size(), mc.numMaterials);
            // Holds for files without normals too, as the loader computes them.
            EXPECT_TRUE(mc.meshData.mesh->components & vertexNormal);
            for (std::uint32_t m = 0; m < mc.numMaterials; ++m) {
                EXPECT_TRUE(mc.materials[m].textureFilename.empty()) << "names are dropped after loading";
            }
            if (mc.skinInfo) {
                // The influence count is capped by what the device can blend. The attribute table
                // has one entry per bone combination, so the two lists must keep the same length.
                EXPECT_GE(mc.influenceCount, 1u);
                EXPECT_LE(mc.influenceCount, deviceBlendMatrices);
                EXPECT_EQ(mc.combinationCount, mc.boneCombinations.size());
                EXPECT_EQ(mc.meshData.mesh->attributeTable.size(), mc.combinationCount);
                EXPECT_EQ(mc.boneOffsets.size(), mc.skinInfo->bones.size());
                ASSERT_EQ(mc.boneMatrixPointers.size(), mc.skinInfo->bones.size());
                for (std::size_t b = 0; b < mc.skinInfo->bones.size(); ++b) {
                    // The pointers lead into the frames themselves: a new combinedMatrix is seen
                    // by the skin without copying. It also means that each bone must name a frame
                    // of the model.
                    EXPECT_EQ(mc.boneMatrixPointers[b],
                              &model.findFrame(mc.skinInfo->bones[b].name)->combinedMatrix);
                }
            }
        }
        std::vector<int> present;
        for (const TextureRef& t : model.createdTextures) {
            present.push_back(t ? 1 : 0);
        }
        EXPECT_EQ(present, c.texturesPresent);
        if (c.setNames.empty()) {
            EXPECT_EQ(model.getAnimController(), nullptr);
            continue;
        }
        const AnimationController* controller = model.getAnimController();
        ASSERT_NE(controller, nullptr);
        EXPECT_GE(controller->maxTracks, controller->maxSets);
        ASSERT_EQ(controller->sets.size(), c.setNames.size());
        for (std::size_t s = 0; s < c.setNames.size(); ++s) {
            EXPECT_EQ(controller->sets[s]->name, c.setNames[s]);
            EXPECT_EQ(controller->sets[s]->ticksPerSecond, 4800.0) << "files without AnimTicksPerSecond";
            EXPECT_EQ(controller->sets[s]->animations.size(), c.animationsPerSet[s]);
        }
    }
}

TEST(LoadModel, PackagedFilesGiveTheirFramesMeshesSkinsAndAnimationSets) {
    checkRealFiles(false);
}

TEST(LoadModel, RealFilesGiveTheirFramesMeshesSkinsAndAnimationSets) {
    TESSIVO_SKIP_WITHOUT_MODELS("dxsdk/tiny_4anim.x", "dxsdk/Tiny/tiny.x", "dxsdk/bat.x", "dxsdk/bat_bin.x",
                                "dxsdk/Tiger/tiger.x", "dxsdk/misc/sphere0.x");
    checkRealFiles(true);
}

// A generated figure in its compressed binary and 64-bit text forms: several animation sets (one
// driving only some bones) and no AnimTicksPerSecond, up to six bones a vertex, two materials whose
// textures are a DDS and a TGA file beside it.
TEST(LoadModel, GeneratedFiguresGiveTheirFramesSkinsSetsAndTextures) {
    // Six influences exceed the four that the loaded skin keeps, and partialLastSet gives the
    // fourth set keys for 6 of the 12 bones. ticksPerSecond 0 leaves the rate out of the file.
    modelgen::FigureSpec spec;
    spec.vertices = 400;
    spec.bones = 12;
    spec.influences = 6;
    spec.ticksPerSecond = 0;
    spec.animationSets = 4;
    spec.partialLastSet = true;
    spec.materials = 2;
    spec.ddsTexture = true;
    const modelgen::GeneratedFigure figure = modelgen::generateFigure(spec);
    ScratchFolder folder;
    for (const auto& texture : figure.textures) {
        // The textures must be in place before the model loads, since loading looks for them
        // beside it.
        folder.addBytes(texture.name, texture.bytes);
    }
    for (const modelgen::XEncoding& encoding :
         {modelgen::XEncoding{modelgen::XFormat::Binary, true, false}, modelgen::XEncoding{modelgen::XFormat::Text, false, true}}) {
        SCOPED_TRACE(modelgen::encodingName(encoding));
        CAllocateHierarchy model;
        // The second encoding is written under the same name, so each pass loads the bytes it has
        // just written and finds the same textures.
        ASSERT_EQ(model.loadFromFile(folder.addBytes("figure.x", modelgen::encodeModel(figure.model, encoding))), S_OK);
        EXPECT_EQ(frameCount(model.rootFrame), 14); // Root, Body and twelve bones
        const auto containers = containersOf(model);
        ASSERT_EQ(containers.size(), 1u);
        const ModelMeshContainer& mc = *containers[0];
        ASSERT_TRUE(mc.skinInfo);
        EXPECT_EQ(mc.skinInfo->bones.size(), 12u);
        EXPECT_EQ(mc.numMaterials, 2u);
        EXPECT_EQ(mc.influenceCount, 4u) << "six influences are limited to four";
        // Shows that faces really lost influences; a count of 4 alone would not tell that.
        EXPECT_GT(mc.limitedFaceCount, 0u);
        for (std::size_t b = 0; b < mc.skinInfo->bones.size(); ++b) {
            EXPECT_EQ(mc.boneMatrixPointers[b], &model.findFrame(mc.skinInfo->bones[b].name)->combinedMatrix);
        }
        std::vector<int> present;
        for (const TextureRef& t : model.createdTextures) {
            present.push_back(t ? 1 : 0);
        }
        EXPECT_EQ(present, (std::vector<int>{1, 1})) << "gen_skin0.dds and gen_skin1.tga";
        const AnimationController* controller = model.getAnimController();
        ASSERT_NE(controller, nullptr);
        ASSERT_EQ(controller->sets.size(), 4u);
        const std::size_t animations[] = {12, 12, 12, 6};
        for (std::size_t s = 0; s < 4; ++s) {
            EXPECT_EQ(controller->sets[s]->name, "Set" + std::to_string(s));
            EXPECT_EQ(controller->sets[s]->ticksPerSecond, 4800.0) << "files without AnimTicksPerSecond";
            EXPECT_EQ(controller->sets[s]->animations.size(), animations[s]);
        }
        // The last key is at tick 8 * 480 = 3840, and at the default 4800 ticks a second that is
        // 0.8 seconds.
        EXPECT_DOUBLE_EQ(animationSetPeriod(*controller->sets[0]), 8 * 480 / 4800.0);
    }
}

TEST(LoadModel, AnimTicksPerSecondAndKeyCountsOfTheFile) {
    TESSIVO_SKIP_WITHOUT_MODEL("dxsdk/tiny_4anim.x");
    CAllocateHierarchy model;
    ASSERT_EQ(model.loadFromFile(scratchPath("dxsdk/tiny_4anim.x")), S_OK);
    const auto& walk = *model.getAnimController()->sets[1];
    ASSERT_EQ(walk.name, "Walk");
    // Every animation of the walk runs from tick 0 to tick 4800: one second.
    EXPECT_DOUBLE_EQ(animationSetPeriod(walk), 1.0);
    for (const AnimationKeys& keys : walk.animations) {
        ASSERT_FALSE(keys.rotationKeys.empty()) << keys.name;
        EXPECT_EQ(keys.rotationKeys.front().time, 0.0f) << keys.name;
        EXPECT_NE(model.findFrame(keys.name), nullptr) << keys.name;
    }
}

// The parts of a model that must not depend on the file's encoding.
struct ModelDigest {
    std::vector<std::string> frameNames;
    std::vector<Mat4> frameMatrices;
    std::vector<MeshVertex> vertices;
    std::vector<std::uint32_t> indices;
    std::vector<std::vector<float>> boneWeights;
    std::vector<Mat4> boneOffsets;
    std::vector<std::size_t> keyCounts;
};

ModelDigest digestOf(const std::string& file) {
    CAllocateHierarchy model;
    // EXPECT and not ASSERT, which cannot be used in a function that returns a value. After a
    // failed load the digest comes back empty, and this line has already marked the test as
    // failed.
    EXPECT_EQ(model.loadFromFile(scratchPath(file)), S_OK) << file;
    ModelDigest d;
    forEachFrame(model.rootFrame, [&](ModelFrame& f) {
        d.frameNames.push_back(f.name);
        d.frameMatrices.push_back(f.transformationMatrix);
    });
    for (ModelMeshContainer* c : containersOf(model)) {
        // Vertices and indices must come from the same mesh: sourceMesh where the container has
        // one, otherwise the one in meshData.
        const Mesh& mesh = c->sourceMesh ? *c->sourceMesh : *c->meshData.mesh;
        d.vertices.insert(d.vertices.end(), mesh.vertices.begin(), mesh.vertices.end());
        d.indices.insert(d.indices.end(), mesh.indices.begin(), mesh.indices.end());
        if (c->skinInfo) {
            for (const SkinBone& b : c->skinInfo->bones) {
                d.boneWeights.push_back(b.weights);
                d.boneOffsets.push_back(b.offset);
            }
        }
    }
    if (const AnimationController* controller = model.getAnimController()) {
        for (const auto& set : controller->sets) {
            for (const AnimationKeys& keys : set->animations) {
                // Packs three counts into one number for a single comparison: 2 rotation, 3 scale
                // and 4 translation keys give 20000 + 300 + 4 = 20304.
                d.keyCounts.push_back(keys.rotationKeys.size() * 10000 + keys.scaleKeys.size() * 100 +
                                      keys.translationKeys.size());
            }
        }
    }
    return d;
}

void expectSameModel(const ModelDigest& a, const ModelDigest& b) {
    EXPECT_EQ(a.frameNames, b.frameNames);
    // The sizes are asserted before each loop, so that a shorter b is reported and not read past
    // its end. A failed ASSERT leaves only this function; the calling test goes on.
    ASSERT_EQ(a.frameMatrices.size(), b.frameMatrices.size());
    for (std::size_t i = 0; i < a.frameMatrices.size(); ++i) {
        for (int k = 0; k < 16; ++k) {
            EXPECT_FLOAT_EQ(a.frameMatrices[i].m[k / 4][k % 4], b.frameMatrices[i].m[k / 4][k % 4]);
        }
    }
    ASSERT_EQ(a.vertices.size(), b.vertices.size());
    for (std::size_t i = 0; i < a.vertices.size(); ++i) {
        EXPECT_FLOAT_EQ(a.vertices[i].position.x, b.vertices[i].position.x);
        EXPECT_FLOAT_EQ(a.vertices[i].position.y, b.vertices[i].position.y);
        EXPECT_FLOAT_EQ(a.vertices[i].position.z, b.vertices[i].position.z);
        // An absolute tolerance here: EXPECT_FLOAT_EQ allows 4 units in the last place, which is
        // next to nothing for components close to 0.
        EXPECT_NEAR(a.vertices[i].normal.x, b.vertices[i].normal.x, 1e-6f);
        EXPECT_NEAR(a.vertices[i].uv[1], b.vertices[i].uv[1], 1e-6f);
    }
    EXPECT_EQ(a.indices, b.indices);
    EXPECT_EQ(a.boneWeights, b.boneWeights);
    ASSERT_EQ(a.boneOffsets.size(), b.boneOffsets.size());
    for (std::size_t i = 0; i < a.boneOffsets.size(); ++i) {
        for (int k = 0; k < 16; ++k) {
            EXPECT_FLOAT_EQ(a.boneOffsets[i].m[k / 4][k % 4], b.boneOffsets[i].m[k / 4][k % 4]);
        }
    }
    EXPECT_EQ(a.keyCounts, b.keyCounts);
}

TEST(LoadModel, EncodingsOfOneFileGiveTheSameModel) {
    const ModelDigest text = digestOf("assimp/test_cube_text.x");
    // Two empty digests would compare equal, so the text form must first prove to hold something.
    ASSERT_FALSE(text.vertices.empty());
    ASSERT_EQ(text.boneWeights.size(), 1u);
    SCOPED_TRACE("binary");
    expectSameModel(text, digestOf("assimp/test_cube_binary.x"));
    SCOPED_TRACE("compressed");
    expectSameModel(text, digestOf("assimp/test_cube_compressed.x"));
}

TEST(LoadModel, EncodingsOfTheSkinnedAnimatedBatGiveTheSameModel) {
    TESSIVO_SKIP_WITHOUT_MODELS("dxsdk/bat.x", "dxsdk/bat_bin.x");
    expectSameModel(digestOf("dxsdk/bat.x"), digestOf("dxsdk/bat_bin.x"));
}

TEST(LoadModel, FirstKeyOfEveryAnimationIsItsFramePose) {
    // Wuson_Bind holds rotation keys, bat's set matrix keys; either way the first key must rebuild
    // the frame matrix. A wrong rotation-key sign shows here as a mirrored rotation.
    struct Case {
        const char* file;
        const char* set;
        int animations;
    };
    for (const Case& c : {Case{"assimp/Testwuson.X", "Wuson_Bind", 39}, Case{"dxsdk/bat.x", "Anim-1", 45}}) {
        // Here a missing file drops one case and not the test, so that the other is still checked.
        if (!test::haveModel(c.file)) {
            std::cout << test::missingModelLine(c.file) << ": that case is left out\n";
            continue;
        }
        SCOPED_TRACE(c.file);
        CAllocateHierarchy model;
        ASSERT_EQ(model.loadFromFile(scratchPath(c.file)), S_OK);
        // Counts the animations compared. Without it a file whose set has another name would pass
        // with no comparison made; the count would be 0 instead of 39 or 45.
        int compared = 0;
        for (const auto& set : model.getAnimController()->sets) {
            if (set->name != c.set) {
                continue;
            }
            for (const AnimationKeys& keys : set->animations) {
                const ModelFrame* frame = model.findFrame(keys.name);
                ASSERT_NE(frame, nullptr);
                // Rebuilds the frame matrix from the first key of each of the three lists, so none
                // of them may be empty. Matrix keys have been split into scale, rotation and
                // translation by now, which is why bat can be checked the same way.
                const Mat4 pose =
                    matrixScaleRotateTranslate(keys.scaleKeys.front().value, keys.rotationKeys.front().value,
                                               keys.translationKeys.front().value);
                for (int k = 0; k < 16; ++k) {
                    EXPECT_NEAR(pose.m[k / 4][k % 4], frame->transformationMatrix.m[k / 4][k % 4], 2e-3f)
                        << keys.name;
                }
                ++compared;
            }
        }
        EXPECT_EQ(compared, c.animations);
    }
}

TEST(LoadModel, InfluenceLimitOnTheRealFiles) {
    TESSIVO_SKIP_WITHOUT_MODELS("dxsdk/bat.x", "dxsdk/Tiny/tiny.x");
    struct Case {
        const char* file;
        bool limited;
    };
    // bat weights vertices with up to 6 bones; tiny's faces need no more than 4.
    for (const Case& c : {Case{"dxsdk/bat.x", true}, Case{"dxsdk/Tiny/tiny.x", false}}) {
        CAllocateHierarchy model;
        ASSERT_EQ(model.loadFromFile(scratchPath(c.file)), S_OK);
        const ModelMeshContainer& mc = *containersOf(model).back();
        // Both files end at 4, so only limitedFaceCount tells a reduced model from one that
        // fitted.
        EXPECT_EQ(mc.influenceCount, 4u) << c.file;
        EXPECT_EQ(mc.limitedFaceCount > 0, c.limited) << c.file;
        for (const BoneCombination& combination : mc.boneCombinations) {
            // A fresh set per combination: a bone may return in another combination, but not twice
            // in one. Ids 5, 9, unused, unused pass; 5, 9, 5, unused fail, as the second insert of
            // 5 returns false. Unused places are skipped because they repeat.
            std::set<std::uint32_t> bones;
            for (std::uint32_t id : combination.boneIds) {
                if (id != unusedBone) {
                    EXPECT_LT(id, mc.skinInfo->bones.size());
                    EXPECT_TRUE(bones.insert(id).second) << "a bone takes one place";
                }
            }
        }
    }
}

// Expected outcome of one file. A refused file has 0 frames and 0 containers, since a failed load
// must not leave a partial model.
struct CraftedCase {
    const char* file;
    HRESULT result;
    int frames;
    int containers;
};

TEST(LoadModel, CraftedAndMalformedFilesLoadOrAreRefused) {
    // Without the shared folder malformed_skinweights_oob.x is missing, and refused as such.
    const CraftedCase cases[] = {
        {"crafted/A_global_material_ref.x", S_OK, 1, 1},
        {"crafted/B_skin_zero_weights.x", S_OK, 2, 1},
        {"crafted/C_face_index_eq_nverts.x", E_FAIL, 0, 0},
        {"crafted/D_normal_index_oob.x", E_FAIL, 0, 0},
        {"crafted/E_matlist_no_materials.x", S_OK, 1, 1},
        {"crafted/F_long_frame_name.x", S_OK, 1, 1},
        {"crafted/G_skin_vertex_oob.x", E_FAIL, 0, 0},
        {"crafted/H_two_roots_global_mesh.x", S_OK, 3, 1},
        {"crafted/J_face_material_oob.x", E_FAIL, 0, 0},
        {"crafted/L_unnamed_child_mesh.x", S_OK, 2, 1},
        {"crafted/M_zero_weight_bone_missing_frame.x", E_FAIL, 0, 0}, // bone "NoSuchFrame"
        {"crafted/P_frame_reference.x", S_OK, 3, 0},
        {"crafted/R_two_meshes_one_frame.x", S_OK, 1, 2},
        {"crafted/S_quad.x", S_OK, 1, 1},
        {"crafted/T_texture_paths.x", S_OK, 1, 1},
        {"crafted/U_anim_partial.x", S_OK, 2, 0},
        {"crafted/V_duplicate_frame_names.x", S_OK, 3, 0},
        {"crafted/W_truncated.x", E_FAIL, 0, 0},
        {"crafted/X_huge_count.x", E_FAIL, 0, 0},
        {"crafted/Y_integer_floats_with_commas.x", S_OK, 2, 0},
        {"crafted/Z_convention_probe.x", S_OK, 1, 1},
        {"assimp/anim_test.x", E_FAIL, 0, 0}, // two of its bones name no frame
        {"assimp/malformed/malformed_skinweights_oob.x", E_FAIL, 0, 0},
        {"assimp/malformed/OV_GetNextToken", E_FAIL, 0, 0},
        {"no/such/file.x", E_FAIL, 0, 0},
    };
    for (const CraftedCase& c : cases) {
        SCOPED_TRACE(c.file);
        CAllocateHierarchy model;
        const HRESULT result = model.loadFromFile(scratchPath(c.file));
        EXPECT_EQ(result, c.result);
        // H_two_roots_global_mesh.x, for instance, gives 3 frames: A, B and the unnamed one made
        // for the loose mesh, which holds the 1 container.
        EXPECT_EQ(frameCount(model.rootFrame), c.frames);
        EXPECT_EQ(static_cast<int>(containersOf(model).size()), c.containers);
        if (failed(result)) {
            EXPECT_EQ(model.rootFrame, nullptr);
            EXPECT_EQ(model.getAnimController(), nullptr);
        }
    }
}

TEST(LoadModel, CraftedStructure) {
    TESSIVO_SKIP_WITHOUT_MODEL("crafted/S_quad.x");
    {
        SCOPED_TRACE("two roots and a loose mesh: siblings, the mesh on an unnamed frame after them");
        CAllocateHierarchy model;
        ASSERT_EQ(model.loadFromFile(scratchPath("crafted/H_two_roots_global_mesh.x")), S_OK);
        ASSERT_NE(model.rootFrame, nullptr);
        EXPECT_EQ(model.rootFrame->name, "A");
        ASSERT_NE(model.rootFrame->frameSibling, nullptr);
        EXPECT_EQ(model.rootFrame->frameSibling->name, "B");
        Frame* loose = model.rootFrame->frameSibling->frameSibling;
        ASSERT_NE(loose, nullptr);
        EXPECT_TRUE(loose->name.empty());
        ASSERT_NE(loose->meshContainer, nullptr);
        EXPECT_EQ(loose->meshContainer->name, "Loose");
    }
    {
        SCOPED_TRACE("a quad is split into a fan from its first corner");
        CAllocateHierarchy model;
        ASSERT_EQ(model.loadFromFile(scratchPath("crafted/S_quad.x")), S_OK);
        const Mesh& mesh = *containersOf(model)[0]->meshData.mesh;
        // The corners are 0, 1, 3, 2 in face order: the fan takes the 1st, 2nd and 3rd, then the
        // 1st, 3rd and 4th, giving 0 1 3 and 0 3 2. Both triangles keep the winding of the quad.
        EXPECT_EQ(mesh.indices, (std::vector<std::uint32_t>{0, 1, 3, 0, 3, 2}));
        // No normals in the file: computed, facing the side the winding gives.
        for (const MeshVertex& v : mesh.vertices) {
            // fabs accepts either facing; the check is that z is 1 or -1.
            EXPECT_NEAR(std::fabs(v.normal.z), 1.0f, 1e-6f);
        }
    }
    {
        SCOPED_TRACE("two meshes of one frame keep their names, in file order");
        CAllocateHierarchy model;
        ASSERT_EQ(model.loadFromFile(scratchPath("crafted/R_two_meshes_one_frame.x")), S_OK);
        const auto containers = containersOf(model);
        ASSERT_EQ(containers.size(), 2u);
        EXPECT_EQ(containers[0]->name, "MeshA");
        EXPECT_EQ(containers[1]->name, "MeshB");
    }
    {
        SCOPED_TRACE("a material list without materials gets the grey default, no texture");
        CAllocateHierarchy model;
        ASSERT_EQ(model.loadFromFile(scratchPath("crafted/E_matlist_no_materials.x")), S_OK);
        const ModelMeshContainer& mc = *containersOf(model)[0];
        // The default counts as a material, so numMaterials is 1 and materialTextures has a null
        // entry for it.
        ASSERT_EQ(mc.numMaterials, 1u);
        EXPECT_EQ(mc.materials[0].diffuse.x, 0.5f);
        EXPECT_EQ(mc.materials[0].diffuse.w, 0.0f);
        EXPECT_EQ(mc.materials[0].specular.y, 0.5f);
        EXPECT_EQ(mc.materials[0].emissive.x, 0.0f);
        EXPECT_EQ(mc.materialTextures[0], nullptr);
        // No texture name, so no attempt and no entry; a name that failed to load would leave a
        // null entry.
        EXPECT_TRUE(model.createdTextures.empty());
    }
    {
        SCOPED_TRACE("duplicate frame names: the first in depth-first order is found");
        CAllocateHierarchy model;
        ASSERT_EQ(model.loadFromFile(scratchPath("crafted/V_duplicate_frame_names.x")), S_OK);
        std::vector<ModelFrame*> frames;
        forEachFrame(model.rootFrame, [&](ModelFrame& f) { frames.push_back(&f); });
        ASSERT_EQ(frames.size(), 3u);
        EXPECT_EQ(frames[1]->name, frames[2]->name);
        // Pointers are compared, since the names cannot tell the two frames apart.
        EXPECT_EQ(model.findFrame(frames[1]->name), frames[1]);
    }
}

TEST(LoadModel, CombinedMatricesMultiplyDownTheTree) {
    TESSIVO_SKIP_WITHOUT_MODEL("crafted/U_anim_partial.x");
    CAllocateHierarchy model;
    ASSERT_EQ(model.loadFromFile(scratchPath("crafted/U_anim_partial.x")), S_OK);
    ModelFrame* bone = model.findFrame("Bone");
    ASSERT_NE(bone, nullptr);
    EXPECT_EQ(bone->combinedMatrix.m[3][0], 0.0f) << "identity until first computed";
    // With row vectors the left factor acts first: the world turns by 0.5 radians and then moves
    // by 1 along x.
    const Mat4 world = matrixMultiply(matrixRotationY(0.5f), matrixTranslation(1, 0, 0));
    model.rootFrame->transformationMatrix = matrixScaling(2, 2, 2);
    ASSERT_EQ(model.computeCombinedMatrices(&world), S_OK);
    // Own matrix first, then the parent's, then the world: the bone is a child of the root, so the
    // product has three factors.
    const Mat4 expected =
        matrixMultiply(matrixMultiply(bone->transformationMatrix, matrixScaling(2, 2, 2)), world);
    for (int k = 0; k < 16; ++k) {
        EXPECT_NEAR(bone->combinedMatrix.m[k / 4][k % 4], expected.m[k / 4][k % 4], 1e-5f);
    }
    // A null world adds no transform. The root is then just its scaling, 2, and the bone's x
    // offset of 7 is doubled to 14. The results replace those of the first call; they do not build
    // on them.
    ASSERT_EQ(model.computeCombinedMatrices(nullptr), S_OK);
    EXPECT_EQ(model.rootFrame->combinedMatrix.m[0][0], 2.0f);
    EXPECT_EQ(bone->combinedMatrix.m[3][0], 14.0f);
}

TEST(LoadModel, TexturesResolveTheWindowsWayInTheTextureDirectory) {
    ScratchFolder folder;
    // A raw string, so both backslashes before Skin.TGA reach the file. The first two materials
    // name the same picture and the third names one that does not exist. The face list gives the
    // one triangle material 0.
    const std::string cube = R"(xof 0303txt 0032
Frame Root {
 Mesh M {
  3; 0;0;0;, 1;0;0;, 0;1;0;;
  1; 3;0,1,2;;
  MeshTextureCoords { 3; 0;0;, 1;0;, 0;1;; }
  MeshMaterialList { 3; 1; 0;;
   Material { 1;1;1;1;; 1; 0;0;0;; 0;0;0;; TextureFilename { "pics\\Skin.TGA"; } }
   Material { 1;1;1;1;; 1; 0;0;0;; 0;0;0;; TextureFilename { "pics\\Skin.TGA"; } }
   Material { 1;1;1;1;; 1; 0;0;0;; 0;0;0;; TextureFilename { "Missing.png"; } }
  }
 }
})";
    folder.addText("models/cube.x", cube);
    // On disk the folder and file are spelt in another case; the key is the name as written.
    folder.addBytes("models/Textures/PICS/skin.tga", testing::solidTga(2, 2, 10, 20, 30), "Skin.TGA");
    struct Case {
        const char* directory;
        std::vector<int> present;
    };
    // With "." the name is looked up from the model's own folder, which has no pics folder, so all
    // three fail. The two spellings of the directory show that case does not matter there either.
    const Case cases[] = {{"Textures", {1, 1, 0}}, {"textures", {1, 1, 0}}, {".", {0, 0, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.directory);
        // The directory is shared by all models and outlives them, so it is set before each load
        // and put back to "." after the loop for the tests that follow.
        ASSERT_TRUE(setTextureDirectory(c.directory));
        CAllocateHierarchy model;
        ASSERT_EQ(model.loadFromFile((folder.path() / "models" / "cube.x").string()), S_OK);
        std::vector<int> present;
        for (const TextureRef& t : model.createdTextures) {
            present.push_back(t ? 1 : 0);
        }
        EXPECT_EQ(present, c.present);
        const ModelMeshContainer& mc = *containersOf(model)[0];
        ASSERT_EQ(mc.materialTextures.size(), 3u);
        // With "." both entries are null and so equal, and the comparison would fail for nothing.
        if (c.present[0]) {
            EXPECT_NE(mc.materialTextures[0], mc.materialTextures[1])
                << "each material makes its own texture";
        }
    }
    ASSERT_TRUE(setTextureDirectory("."));
    // A refused directory must leave the old one in force; 300 characters is over the limit.
    EXPECT_FALSE(setTextureDirectory(std::string(300, 'a')));
    EXPECT_EQ(textureDirectory(), ".");
}

TEST(LoadModel, SetMaterialTextureReplacesOnlyWithinRange) {
    TESSIVO_SKIP_WITHOUT_MODEL("crafted/A_global_material_ref.x");
    CAllocateHierarchy model;
    ASSERT_EQ(model.loadFromFile(scratchPath("crafted/A_global_material_ref.x")), S_OK);
    // The reference is good only until destroyModel, after which mc must not be touched.
    ModelMeshContainer& mc = *containersOf(model)[0];
    const TextureRef before = mc.materialTextures[0];
    const std::uint8_t texel[4] = {1, 2, 3, 4};
    TextureRef picture = createTextureFromPixels(texel, 1, 1, 4, false);
    ASSERT_NE(picture, nullptr);
    // Three calls that must change nothing: an index one past the last material, a frame that does
    // not exist, and a null texture.
    model.setMaterialTexture("Root", mc.numMaterials, picture);
    model.setMaterialTexture("NoFrame", 0, picture);
    model.setMaterialTexture("Root", 0, nullptr);
    EXPECT_EQ(mc.materialTextures[0], before);
    model.setMaterialTexture("Root", 0, picture);
    EXPECT_EQ(mc.materialTextures[0], picture);
    EXPECT_EQ(model.createdTextures.size(), 1u) << "the replaced texture stays with the model";
    model.destroyModel();
    EXPECT_EQ(model.rootFrame, nullptr);
    EXPECT_TRUE(model.createdTextures.empty());
    EXPECT_EQ(picture.use_count(), 1) << "the model let go of the supplied texture";
}

TEST(LoadModel, FrameBoundingSphereCoversTheFramesBelow) {
    TESSIVO_SKIP_WITHOUT_MODEL("crafted/S_quad.x");
    CAllocateHierarchy model;
    ASSERT_EQ(model.loadFromFile(scratchPath("crafted/S_quad.x")), S_OK);
    Vec3 centre;
    float radius = 0;
    ASSERT_EQ(frameCalculateBoundingSphere(model.rootFrame, centre, radius), S_OK);
    // The figures are those of a unit square from 0 to 1: centre 0.5, 0.5 and half the diagonal,
    // sqrt(2) / 2 = sqrt(0.5), about 0.707.
    EXPECT_NEAR(centre.x, 0.5f, 1e-6f);
    EXPECT_NEAR(centre.y, 0.5f, 1e-6f);
    EXPECT_NEAR(radius, std::sqrt(0.5f), 1e-6f);
}

} // namespace
} // namespace tessivo

namespace tessivo {
namespace {

// The event log and standard error of one model load, made in folder (its ar.log).
struct LoadReport {
    std::vector<int> present; // per created texture: 1 loaded, 0 not
    std::string log;
    std::string err;
};

LoadReport loadAndReport(const std::filesystem::path& folder, const std::string& modelPath) {
    // The log is made in the current directory, which belongs to the whole process. It is changed
    // before anything is logged and put back at the end, so that other tests do not run inside a
    // scratch folder.
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    writeLog("", false); // the next line starts ar.log here
    LoadReport report;
    ::testing::internal::CaptureStderr();
    {
        CAllocateHierarchy model;
        EXPECT_EQ(model.loadFromFile(modelPath), S_OK);
        for (const TextureRef& t : model.createdTextures) {
            report.present.push_back(t ? 1 : 0);
        }
    }
    // Taken after the model's block, so that lines written while it is destroyed are caught as
    // well.
    report.err = ::testing::internal::GetCapturedStderr();
    // Resets the log once more, so that the next line written after this starts a new one and does
    // not go on in this folder's.
    writeLog("", false);
    // With nothing logged there may be no ar.log; the stream then fails to open and log stays
    // empty, which is what a case with "" expects.
    std::ifstream in(folder / "ar.log");
    report.log.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    std::filesystem::current_path(previous);
    return report;
}

// A one-triangle model in text form with room for a material list. An empty string leaves the mesh
// without one, which is itself a case below.
std::string triangleNaming(const std::string& materials) {
    return "xof 0303txt 0032\nFrame Root {\n Mesh M {\n  3; 0;0;0;, 1;0;0;, 0;1;0;;\n  1; 3;0,1,2;;\n"
           "  MeshTextureCoords { 3; 0;0;, 1;0;, 0;1;; }\n" +
           materials + " }\n}\n";
}

// The three leading numbers are the count of materials, the count of face entries and the face's
// material: two names give "2; 1; 0;;", so the triangle always uses the first material. An empty
// name gives a Material without a TextureFilename. The names go in as they are, with backslashes
// not doubled.
std::string materialList(const std::vector<std::string>& textureNames) {
    std::string text = "  MeshMaterialList { " + std::to_string(textureNames.size()) + "; 1; 0;;\n";
    for (const std::string& name : textureNames) {
        text += "   Material { 1;1;1;1;; 1; 0;0;0;; 0;0;0;;";
        if (!name.empty()) {
            text += " TextureFilename { \"" + name + "\"; }";
        }
        text += " }\n";
    }
    return text + "  }\n";
}

TEST(LoadModel, TexturesOfTheAuthorsMachineAndInvisibleSubsetsAreToldAbout) {
    struct Case {
        const char* what;
        std::string materials;  // the mesh's material list ("" : none)
        std::vector<int> present;
        std::string logged;     // a line of ar.log ("" : nothing logged)
        std::string said;       // a part of the standard error line ("" : nothing said)
    };
    // MODELS stands for the path of the scratch models folder, known only once the folder is made;
    // expand puts it in. In the third case the first texture is missing and bat.tga loads, hence
    // {0, 1}; in the fourth the material without a name adds no entry, hence {1}.
    const Case cases[] = {
        {"absolute Windows path", materialList({"D:\\Art\\Bat\\bat.tga"}), {1},
         "INFO: Texture D:\\Art\\Bat\\bat.tga not found; loaded MODELS/bat.tga instead\n", ""},
        {"folder of the author's machine", materialList({"..\\..\\work\\tex\\bat.tga"}), {1},
         "INFO: Texture ..\\..\\work\\tex\\bat.tga not found; loaded MODELS/bat.tga instead\n", ""},
        {"texture not shipped", materialList({"D:\\Art\\none.tga", "bat.tga"}), {0, 1}, "",
         "1 of 2 subsets have no texture and are not drawn (drawUntextured = true in config.lua draws them in "
         "their material colours): 1 whose texture could not be loaded (D:\\Art\\none.tga)"},
        {"no texture named", materialList({"", "bat.tga"}), {1}, "", ": 1 whose material names no texture"},
        {"no material", "", {}, "", "model MODELS/m.x: 1 of 1 subsets have no texture"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder for each case, so that ar.log holds the lines of this load alone.
        ScratchFolder folder;
        const std::string modelPath = folder.addText("models/m.x", triangleNaming(c.materials));
        folder.addBytes("models/bat.tga", testing::solidTga(2, 2, 10, 20, 30));
        const std::string models = (folder.path() / "models").string();
        const LoadReport report = loadAndReport(folder.path(), modelPath);
        EXPECT_EQ(report.present, c.present);
        // Replaces the first MODELS, six characters, and returns text without one as it is. The
        // search is case-sensitive, so it passes over a lower-case models.
        auto expand = [&](std::string text) {
            if (const std::size_t at = text.find("MODELS"); at != std::string::npos) {
                text.replace(at, 6, models);
            }
            return text;
        };
        // The whole log is compared, so an extra line fails as well; the standard error line is
        // only searched for its telling part.
        EXPECT_EQ(report.log, expand(c.logged));
        if (c.said.empty()) {
            EXPECT_EQ(report.err, "");
        } else {
            EXPECT_NE(report.err.find(expand(c.said)), std::string::npos) << report.err;
            EXPECT_EQ(report.err.rfind("tessivo: model ", 0), 0u) << report.err;
            EXPECT_EQ(std::count(report.err.begin(), report.err.end(), '\n'), 1) << "one line per model";
        }
    }
}

TEST(LoadModel, TheTexturePathLimitHoldsForEachPartNotForTheirSum) {
    // Model folder, texture directory and texture name may each be long; joined they pass 259 bytes.
    ScratchFolder folder;
    std::string deep = "models";
    // Adds 7 characters at a time until the path has at least 200, whatever the length of the
    // scratch folder's own path, so it ends between 200 and 206 if it started shorter.
    while ((folder.path() / deep).string().size() < 200) {
        deep += "/deeper";
    }
    const std::string textureFolder = std::string(40, 't');
    const std::string name = std::string(40, 'n') + ".tga";
    const std::string modelPath = folder.addText(deep + "/m.x", triangleNaming(materialList({name})));
    folder.addBytes(deep + "/" + textureFolder + "/" + name, testing::solidTga(2, 2, 10, 20, 30));
    // Minus 3 drops "m.x" and keeps the slash. With a folder path of 200: 204 - 3 + 40 + 1 + 44 =
    // 286, over 259, while the model path alone is 204 and fits.
    ASSERT_GT(modelPath.size() - 3 + textureFolder.size() + 1 + name.size(), 259u);
    ASSERT_LE(modelPath.size(), 259u);
    ASSERT_TRUE(setTextureDirectory(textureFolder));
    const LoadReport report = loadAndReport(folder.path(), modelPath);
    // Put back before the checks on the report, so that a failed one cannot leave the long
    // directory set for later tests.
    ASSERT_TRUE(setTextureDirectory("."));
    EXPECT_EQ(report.present, std::vector<int>{1}) << report.err;
    // Each part on its own still has its limit.
    EXPECT_FALSE(setTextureDirectory(std::string(260, 't')));
    // A name of 260 characters fails as a texture, not as a load: loadAndReport still expects
    // S_OK, and the model has one null entry.
    const LoadReport longName =
        loadAndReport(folder.path(), folder.addText("m2.x", triangleNaming(materialList({std::string(260, 'n')}))));
    EXPECT_EQ(longName.present, std::vector<int>{0});
}

} // namespace
} // namespace tessivo

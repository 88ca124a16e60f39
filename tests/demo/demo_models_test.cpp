// The generated models parse with our .X reader and hold what the demo relies on: a skinned,
// textured figure with at least six bones, 2-4 influences per vertex and the sets "Idle", "Walk"
// and "Jump"; a rigid textured crate.
#include "demo_test_support.h"

#include "platform/image/image.h"
#include "model/xfile/xfile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace tessivo {
namespace {

using demo_testing::readSceneAsset;

// Returns the scene even when reading or parsing failed, since the checks here only record the
// failure. Callers therefore check the counts, or use at(), before they index into it.
xfile::XScene parseSceneModel(const std::string& name) {
    const std::vector<std::uint8_t> bytes = readSceneAsset(name);
    EXPECT_FALSE(bytes.empty()) << name;
    xfile::XScene scene;
    std::string error;
    EXPECT_EQ(xfile::parseXFile(bytes.data(), bytes.size(), scene, &error), xfile::xOk)
        << name << ": " << error;
    return scene;
}

// Visits a frame before its children and adds to both outputs. The stored pointers refer into the
// scene itself, so the scene must outlive them and its vectors must not change meanwhile. If two
// frames share a name, the one visited last stays in the map.
void collectFrames(const xfile::XFrame& frame, std::map<std::string, const xfile::XFrame*>& byName,
                   std::vector<const xfile::XMesh*>& meshes) {
    byName[frame.name] = &frame;
    for (const xfile::XMesh& mesh : frame.meshes) {
        meshes.push_back(&mesh);
    }
    for (const xfile::XFrame& child : frame.children) {
        collectFrames(child, byName, meshes);
    }
}

// The material's texture is shipped (enciphered) beside the model and decodes.
void expectTextureShipped(const xfile::XMesh& mesh) {
    // A failed ASSERT leaves only this helper; the calling test carries on with its next check.
    ASSERT_EQ(mesh.materials.size(), 1u);
    const std::string& texture = mesh.materials[0].textureFilename;
    ASSERT_FALSE(texture.empty());
    const std::vector<std::uint8_t> bytes = readSceneAsset(texture);
    DecodedImage image;
    EXPECT_TRUE(decodeImage(bytes.data(), bytes.size(), image)) << texture;
}

// Normals and texture coordinates must match the positions in number, while normal faces and
// material entries must match the faces.
void expectCompleteGeometry(const xfile::XMesh& mesh) {
    EXPECT_FALSE(mesh.faces.empty());
    EXPECT_EQ(mesh.normals.size(), mesh.positions.size());
    EXPECT_EQ(mesh.normalFaces.size(), mesh.faces.size());
    EXPECT_EQ(mesh.textureCoords.size(), mesh.positions.size());
    EXPECT_EQ(mesh.faceMaterials.size(), mesh.faces.size());
    // Standing on the plane y = 0: the marker's plane once the script has turned it upright.
    float lowest = 1e9f;
    // With no positions, lowest keeps its huge start value, so an empty mesh fails the check below
    // as well.
    for (const Vec3& p : mesh.positions) {
        lowest = std::min(lowest, p.y);
    }
    EXPECT_NEAR(lowest, 0.0f, 1e-4f);
}

TEST(DemoFigure, IsASkinnedTexturedMeshOverSevenBones) {
    const xfile::XScene scene = parseSceneModel("figure.x");
    ASSERT_EQ(scene.rootFrames.size(), 1u);
    std::map<std::string, const xfile::XFrame*> frames;
    std::vector<const xfile::XMesh*> meshes;
    collectFrames(scene.rootFrames[0], frames, meshes);
    ASSERT_EQ(meshes.size(), 1u);
    const xfile::XMesh& mesh = *meshes[0];
    expectCompleteGeometry(mesh);
    expectTextureShipped(mesh);

    ASSERT_TRUE(mesh.hasSkinHeader);
    EXPECT_GE(mesh.skinWeights.size(), 6u);
    EXPECT_EQ(mesh.boneCount, mesh.skinWeights.size());
    // The file lists vertices per bone; this turns the lists round to weights per vertex, so that
    // each vertex's influences can be counted and summed.
    std::vector<std::vector<float>> influences(mesh.positions.size());
    for (const xfile::XSkinWeights& bone : mesh.skinWeights) {
        EXPECT_TRUE(frames.count(bone.transformNodeName)) << "bone without frame " << bone.transformNodeName;
        // The loop below reads both lists with one index, so they must be equally long.
        ASSERT_EQ(bone.vertexIndices.size(), bone.weights.size());
        for (std::size_t i = 0; i < bone.weights.size(); ++i) {
            influences[bone.vertexIndices[i]].push_back(bone.weights[i]);
        }
    }
    std::size_t most = 0;
    for (std::size_t v = 0; v < influences.size(); ++v) {
        // Each vertex needs two to four bones whose weights add up to 1, such as 0.75 and 0.25. A
        // vertex no bone names has an empty list and fails here.
        EXPECT_GE(influences[v].size(), 2u) << "vertex " << v;
        EXPECT_LE(influences[v].size(), 4u) << "vertex " << v;
        float sum = 0;
        for (float w : influences[v]) {
            sum += w;
        }
        EXPECT_NEAR(sum, 1.0f, 1e-4f) << "vertex " << v;
        most = std::max(most, influences[v].size());
    }
    // The mesh's declared maximum must equal the largest count found, not just be an upper limit.
    EXPECT_EQ(mesh.maxSkinWeightsPerVertex, most);
}

TEST(DemoFigure, HasTheThreeAnimationSetsOverItsBones) {
    const xfile::XScene scene = parseSceneModel("figure.x");
    EXPECT_EQ(scene.ticksPerSecond, 4800u);
    std::map<std::string, const xfile::XFrame*> frames;
    std::vector<const xfile::XMesh*> meshes;
    // at(0) throws on a scene without root frames, which gtest reports as a failure.
    collectFrames(scene.rootFrames.at(0), frames, meshes);

    struct Expected {
        const char* name;
        std::uint32_t lengthTicks;
        bool loops;
    };
    // Lengths are in ticks: at 4800 ticks a second, Idle lasts two seconds, Walk and Jump one
    // each. Jump is exempt from the check that the first and last keys agree.
    const Expected sets[] = {{"Idle", 9600, true}, {"Walk", 4800, true}, {"Jump", 4800, false}};
    // Must hold before the loop, which pairs file sets and expected sets by position; the order in
    // the file therefore matters.
    ASSERT_EQ(scene.animationSets.size(), std::size(sets));
    for (std::size_t s = 0; s < std::size(sets); ++s) {
        const xfile::XAnimationSet& set = scene.animationSets[s];
        SCOPED_TRACE(sets[s].name);
        EXPECT_EQ(set.name, sets[s].name);
        EXPECT_EQ(set.animations.size(), meshes.at(0)->skinWeights.size()) << "every bone is driven";
        for (const xfile::XAnimation& animation : set.animations) {
            EXPECT_TRUE(frames.count(animation.frameName)) << animation.frameName;
            // Gathers the key types over all of one animation's key lists, because rotation and
            // position may sit in separate lists.
            std::set<xfile::XKeyType> types;
            for (const xfile::XAnimationKey& key : animation.keys) {
                types.insert(key.type);
                // Guards front() and back() below and rules out a lone key, which couldn't be at
                // both time 0 and the set's last tick.
                ASSERT_GE(key.keys.size(), 2u);
                EXPECT_EQ(key.keys.front().time, 0u);
                EXPECT_EQ(key.keys.back().time, sets[s].lengthTicks);
                if (sets[s].loops) {
                    // A looping set ends where it starts, so the loop has no jump.
                    EXPECT_EQ(key.keys.front().values, key.keys.back().values) << animation.frameName;
                }
            }
            // Rotation and position keys both: a frame driven without position keys would lose its place.
            EXPECT_TRUE(types.count(xfile::XKeyType::Rotation));
            EXPECT_TRUE(types.count(xfile::XKeyType::Position));
        }
    }
}

// The mesh must hang directly on the single root frame, so no walk through the children is needed.
// Rigid means that both the skin header and the weight lists are absent.
TEST(DemoCrate, IsARigidTexturedBox) {
    const xfile::XScene scene = parseSceneModel("crate.x");
    ASSERT_EQ(scene.rootFrames.size(), 1u);
    EXPECT_EQ(scene.rootFrames[0].name, "Crate");
    ASSERT_EQ(scene.rootFrames[0].meshes.size(), 1u);
    const xfile::XMesh& mesh = scene.rootFrames[0].meshes[0];
    expectCompleteGeometry(mesh);
    expectTextureShipped(mesh);
    EXPECT_FALSE(mesh.hasSkinHeader);
    EXPECT_TRUE(mesh.skinWeights.empty());
    EXPECT_TRUE(scene.animationSets.empty());
}

} // namespace
} // namespace tessivo

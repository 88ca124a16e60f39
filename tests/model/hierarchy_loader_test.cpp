// The hierarchy loader's calls into an allocator: order, arguments, and clean-up on failure.
#include "model_test_support.h"
#include "model/hierarchy/hierarchy.h"
#include "tests/support/test_models.h"
#include "tools/modelgen/figure_generator.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace tessivo {
namespace {

// Records every call; can refuse the n-th frame or container with a code of its choice.
class RecordingAllocator final : public AllocateHierarchy {
public:
    // The counter goes up before the comparison, so failFrameAt counts from 1 and -1 matches no
    // call. A refused call leaves *out null, records no name and does not touch live, so the
    // loader has nothing to give back for it.
    HRESULT CreateFrame(const std::string& name, Frame** out) override {
        *out = nullptr;
        if (++frameCalls == failFrameAt) {
            return failure;
        }
        *out = new Frame;
        (*out)->name = name;
        frameNames.push_back(name);
        ++live;
        return S_OK;
    }
    HRESULT CreateMeshContainer(const std::string& name, const MeshData& data, const Material* materials,
                                const EffectInstance* effects, std::uint32_t materialCount,
                                const std::uint32_t* adjacency, std::shared_ptr<SkinInfo> skin,
                                MeshContainer** out) override {
        *out = nullptr;
        // Counted apart from the frames: failContainerAt = 2 refuses the second container however
        // many frames came before it.
        if (++containerCalls == failContainerAt) {
            return failure;
        }
        // The loader is held to passing no effects but to giving adjacency, for each container
        // that is not refused.
        EXPECT_EQ(effects, nullptr);
        EXPECT_NE(adjacency, nullptr);
        auto* c = new MeshContainer;
        c->name = name;
        c->meshData = data;
        c->skinInfo = skin;
        c->numMaterials = materialCount;
        containerNames.push_back(name);
        // One flat list over all containers in call order; a material without a texture adds an
        // empty name, so the positions still match the materials.
        for (std::uint32_t i = 0; i < materialCount; ++i) {
            textureNames.push_back(materials[i].textureFilename);
        }
        *out = c;
        ++live;
        return S_OK;
    }
    HRESULT DestroyFrame(Frame* frame) override {
        delete frame;
        --live;
        return S_OK;
    }
    HRESULT DestroyMeshContainer(MeshContainer* container) override {
        delete container;
        --live;
        return S_OK;
    }

    // live counts frames and containers together, up on creation and down on destruction, so 0 at
    // the end of a test means that each object made was handed back through this allocator.
    int frameCalls = 0, containerCalls = 0, failFrameAt = -1, failContainerAt = -1, live = 0;
    HRESULT failure = E_OUTOFMEMORY;
    std::vector<std::string> frameNames, containerNames, textureNames;
};

// A file that cannot be opened gives an empty vector, not an error, so it shows up later as a
// failed load.
std::vector<unsigned char> sharedFile(const std::string& relative) {
    std::ifstream in(test::findModel(relative), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A generated skinned figure of 30 bones (32 frames) with a rigid copy of its body on the root
// frame, MSZIP-compressed binary: two containers, each with a DDS- and a TGA-textured material.
std::vector<unsigned char> generatedFigureFile() {
    modelgen::FigureSpec spec;
    spec.vertices = 300;
    spec.bones = 30;
    spec.materials = 2;
    spec.ddsTexture = true;
    modelgen::XModelRecord model = modelgen::generateFigure(spec).model;
    // Copied by value, so that renaming it and clearing its skin leave the body's own mesh
    // skinned.
    modelgen::XMeshRecord box = model.frames[0].children[1].meshes[0];
    box.name = "Box";
    box.skin.clear();
    model.frames[0].meshes.push_back(box);
    return modelgen::encodeModel(model, {modelgen::XFormat::Binary, true, false});
}

TEST(HierarchyLoader, CallsTheAllocatorInFileOrderWithTheFilesNames) {
    const auto bytes = sharedFile("crafted/H_two_roots_global_mesh.x");
    RecordingAllocator allocator;
    Frame* root = nullptr;
    std::shared_ptr<AnimationController> controller;
    ASSERT_EQ(loadMeshHierarchyFromMemory(bytes.data(), bytes.size(), allocator, &root, &controller), S_OK);
    // A and B come from the file; the unnamed third frame is made to hold the loose mesh and comes
    // after them.
    EXPECT_EQ(allocator.frameNames, (std::vector<std::string>{"A", "B", ""}));
    EXPECT_EQ(allocator.containerNames, (std::vector<std::string>{"Loose"}));
    EXPECT_EQ(controller, nullptr);
    frameDestroy(root, allocator);
    EXPECT_EQ(allocator.live, 0);
}

TEST(HierarchyLoader, GivesTheAllocatorAGeneratedFiguresFramesTexturesAndAnimationOutputs) {
    const auto bytes = generatedFigureFile();
    RecordingAllocator allocator;
    Frame* root = nullptr;
    std::shared_ptr<AnimationController> controller;
    ASSERT_EQ(loadMeshHierarchyFromMemory(bytes.data(), bytes.size(), allocator, &root, &controller), S_OK);
    EXPECT_EQ(allocator.frameNames.size(), 32u);
    EXPECT_EQ(allocator.frameNames.front(), "Root");
    // Box sits on the root frame and BodyMesh on a child, so the root's container is asked for
    // first.
    EXPECT_EQ(allocator.containerNames, (std::vector<std::string>{"Box", "BodyMesh"}));
    EXPECT_EQ(allocator.textureNames,
              (std::vector<std::string>{"gen_skin0.dds", "gen_skin1.tga", "gen_skin0.dds", "gen_skin1.tga"}));
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(controller->outputs.size(), 30u);
    // Each output points at the matrix inside the frame of its name, so the controller's outputs
    // must not be written once the frames are destroyed.
    for (const AnimationOutput& output : controller->outputs) {
        EXPECT_EQ(output.matrix, &frameFind(root, output.name)->transformationMatrix) << output.name;
    }
    frameDestroy(root, allocator);
    EXPECT_EQ(allocator.live, 0);
}

TEST(HierarchyLoader, GivesTheAllocatorTinysFramesTexturesAndAnimationOutputs) {
    TESSIVO_SKIP_WITHOUT_MODEL("dxsdk/tiny_4anim.x");
    Frame* root = nullptr;
    std::shared_ptr<AnimationController> controller;
    const auto tiny = sharedFile("dxsdk/tiny_4anim.x");
    RecordingAllocator second;
    ASSERT_EQ(loadMeshHierarchyFromMemory(tiny.data(), tiny.size(), second, &root, &controller), S_OK);
    EXPECT_EQ(second.frameNames.size(), 48u);
    ASSERT_EQ(second.textureNames.size(), 2u);
    EXPECT_EQ(second.textureNames[0], "") << "the box mesh names no texture";
    // Searched for as a part, because the file writes a folder before the name.
    EXPECT_NE(second.textureNames[1].find("Tiny_skin.dds"), std::string::npos) << second.textureNames[1];
    ASSERT_NE(controller, nullptr);
    for (const AnimationOutput& output : controller->outputs) {
        EXPECT_EQ(output.matrix, &frameFind(root, output.name)->transformationMatrix) << output.name;
    }
    frameDestroy(root, second);
    EXPECT_EQ(second.live, 0);
}

// Tiny where the shared folder has it, and the generated figure.
void expectAllocatorFailuresEndTheLoad(const std::vector<unsigned char>& bytes) {
    struct Case {
        int failFrameAt;
        int failContainerAt;
        HRESULT failure;
    };
    // Refusing frame 1 leaves nothing to undo; refusing frame 20 leaves nineteen frames, and
    // refusing container 2 leaves one container and the frames made so far, which the loader must
    // destroy. Two different codes show that the allocator's own code comes back and not a fixed
    // one. The bytes passed in need at least 20 frames and two containers; the generated figure
    // has 32 and 2.
    const Case cases[] = {{1, -1, E_OUTOFMEMORY}, {20, -1, E_FAIL}, {-1, 1, E_OUTOFMEMORY}, {-1, 2, E_FAIL}};
    for (const Case& c : cases) {
        RecordingAllocator allocator;
        allocator.failFrameAt = c.failFrameAt;
        allocator.failContainerAt = c.failContainerAt;
        allocator.failure = c.failure;
        Frame* root = reinterpret_cast<Frame*>(&allocator); // must be overwritten
        std::shared_ptr<AnimationController> controller;
        EXPECT_EQ(loadMeshHierarchyFromMemory(bytes.data(), bytes.size(), allocator, &root, &controller),
                  c.failure);
        EXPECT_EQ(root, nullptr);
        EXPECT_EQ(controller, nullptr);
        // Checked without a frameDestroy here: after a failed load the clean-up is the loader's
        // own.
        EXPECT_EQ(allocator.live, 0) << "frame " << c.failFrameAt << " container " << c.failContainerAt;
    }
}

TEST(HierarchyLoader, AnAllocatorFailureEndsTheLoadWithItsCodeAndNothingLeft) {
    expectAllocatorFailuresEndTheLoad(generatedFigureFile());
}

TEST(HierarchyLoader, AnAllocatorFailureEndsTinysLoadWithItsCodeAndNothingLeft) {
    TESSIVO_SKIP_WITHOUT_MODEL("dxsdk/tiny_4anim.x");
    expectAllocatorFailuresEndTheLoad(sharedFile("dxsdk/tiny_4anim.x"));
}

} // namespace
} // namespace tessivo

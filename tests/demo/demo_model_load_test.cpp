// The generated models load as the viewer loads them: the figure with its skin linked to its bone
// frames, its texture and its three animation sets; the crate with its texture and no animation.
#include "demo_test_support.h"

#include "model/allocate_hierarchy.h"

#include <gtest/gtest.h>

namespace tessivo {
namespace {

// Goes along the sibling chain in a loop and down into children by recursion, so a frame's own
// containers come before those below it. A null frame gives an empty list, which ends the
// recursion at leaves. The cast is unchecked: it holds only if the hierarchy's containers were
// created as ModelMeshContainer.
std::vector<ModelMeshContainer*> containersBelow(Frame* frame) {
    std::vector<ModelMeshContainer*> found;
    for (; frame; frame = frame->frameSibling) {
        for (MeshContainer* c = frame->meshContainer; c; c = c->nextMeshContainer) {
            found.push_back(static_cast<ModelMeshContainer*>(c));
        }
        const auto below = containersBelow(frame->frameFirstChild);
        found.insert(found.end(), below.begin(), below.end());
    }
    return found;
}

TEST(DemoModelLoad, FigureLoadsSkinnedTexturedAndAnimated) {
    CAllocateHierarchy model;
    ASSERT_EQ(model.loadFromFile(demo_testing::scenePath("figure.x")), S_OK);
    const auto containers = containersBelow(model.rootFrame);
    ASSERT_EQ(containers.size(), 1u);
    const ModelMeshContainer& body = *containers[0];
    ASSERT_TRUE(body.skinInfo);
    EXPECT_EQ(body.skinInfo->bones.size(), 7u);
    // Stops here on a wrong count, because the loop indexes both bone lists up to 6.
    ASSERT_EQ(body.boneMatrixPointers.size(), 7u);
    for (std::size_t b = 0; b < 7; ++b) {
        // Compares addresses, not matrix values: each bone must point at the matrix inside the
        // frame of its name, so that later changes to that matrix are seen through the pointer.
        EXPECT_EQ(body.boneMatrixPointers[b], &model.findFrame(body.skinInfo->bones[b].name)->combinedMatrix);
    }
    ASSERT_EQ(model.createdTextures.size(), 1u);
    EXPECT_TRUE(model.createdTextures[0]) << "figure_skin.png beside the model";
    const AnimationController* controller = model.getAnimController();
    ASSERT_NE(controller, nullptr);
    std::vector<std::string> names;
    for (const auto& set : controller->sets) {
        names.push_back(set->name);
        EXPECT_EQ(set->ticksPerSecond, 4800.0);
    }
    // Compares the order as well as the names, so a reordered set list fails too.
    EXPECT_EQ(names, (std::vector<std::string>{"Idle", "Walk", "Jump"}));
}

TEST(DemoModelLoad, CrateLoadsTexturedWithoutSkinOrAnimation) {
    CAllocateHierarchy model;
    ASSERT_EQ(model.loadFromFile(demo_testing::scenePath("crate.x")), S_OK);
    const auto containers = containersBelow(model.rootFrame);
    ASSERT_EQ(containers.size(), 1u);
    // The skin must be absent altogether, not merely have no bones.
    EXPECT_FALSE(containers[0]->skinInfo);
    ASSERT_EQ(model.createdTextures.size(), 1u);
    EXPECT_TRUE(model.createdTextures[0]) << "crate_wood.png beside the model";
    EXPECT_EQ(model.getAnimController(), nullptr);
}

} // namespace
} // namespace tessivo

#include "model/allocate_hierarchy.h"
#include "model/xfile/xfile.h"
#include "tests/fuzz/targets/fuzz_support.h"
#include "tests/fuzz/targets/fuzz_targets.h"


namespace tessivo::fuzz {
namespace {

// Every frame of a tree is reached once; a cycle or a lost link would show here or under ASan.
std::size_t countFrames(const Frame* frame) {
    std::size_t count = 0;
    for (; frame; frame = frame->frameSibling) {
        count += 1 + countFrames(frame->frameFirstChild);
    }
    return count;
}

// The whole model path over the same bytes: asset file, hierarchy, skin, bones and animation.
void loadAsModel(const std::uint8_t* data, std::size_t size, bool parsed) {
    const std::string path = writeEncipheredAsset("model.x", data, size);
    if (path.empty()) {
        return;
    }
    CAllocateHierarchy model;
    const HRESULT result = model.loadFromFile(path);
    if (result < 0) {
        // A tree may remain (unlinked bones fail after the hierarchy is built); destroyModel frees it.
        fuzzCheck(!model.animController, "a failed load keeps no controller");
        model.destroyModel();
        return;
    }
    fuzzCheck(parsed, "a model loads only from a file the reader accepts");
    fuzzCheck(countFrames(model.rootFrame) > 0, "a loaded model has frames");
    const Mat4 identity = matrixIdentity();
    model.computeCombinedMatrices(&identity);
    Vec3 centre;
    float radius = 0;
    frameCalculateBoundingSphere(model.rootFrame, centre, radius);
    if (model.animController) {
        for (std::uint32_t set = 0; set < 2; ++set) {
            model.selectAnimationSet(set, playLoop);
            model.stepAnimation(0.25);
            model.stepAnimation(1000.5);
            model.computeCombinedMatrices(&identity);
        }
    }
    model.destroyModel();
}

} // namespace

int fuzzXFile(const std::uint8_t* data, std::size_t size) {
    xfile::XScene scene;
    std::string error;
    const std::int32_t result = xfile::parseXFile(data, size, scene, &error);
    if (result != xfile::xOk) {
        fuzzCheck(result < 0, "a refused file gives a failure code");
        fuzzCheck(scene.rootFrames.empty() && scene.topLevelMeshes.empty() && scene.animationSets.empty(),
                  "a refused file leaves the scene empty");
    }
    loadAsModel(data, size, result == xfile::xOk);
    return 0;
}

} // namespace tessivo::fuzz

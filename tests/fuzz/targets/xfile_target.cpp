#include "model/allocate_hierarchy.h"
#include "model/xfile/xfile.h"
#include "tests/fuzz/targets/fuzz_support.h"
#include "tests/fuzz/targets/fuzz_targets.h"


namespace tessivo::fuzz {
namespace {

// A scene the reader accepts keeps every index inside its array, and its faces triangulate.
void checkMesh(const xfile::XMesh& mesh) {
    for (const auto& face : mesh.faces) {
        fuzzCheck(face.size() >= 3, "a face has three corners or more");
        for (std::uint32_t index : face) {
            fuzzCheck(index < mesh.positions.size(), "face indices name positions");
        }
    }
    for (const auto& face : mesh.normalFaces) {
        for (std::uint32_t index : face) {
            fuzzCheck(index < mesh.normals.size(), "normal face indices name normals");
        }
    }
    for (const xfile::XSkinWeights& skin : mesh.skinWeights) {
        fuzzCheck(skin.vertexIndices.size() == skin.weights.size(), "one weight per skinned vertex");
        for (std::uint32_t index : skin.vertexIndices) {
            fuzzCheck(index < mesh.positions.size(), "skinned vertices name positions");
        }
    }
    for (std::uint32_t material : mesh.faceMaterials) {
        fuzzCheck(material < (mesh.materials.empty() ? 1 : mesh.materials.size()), "face materials exist");
    }
    xfile::triangulateFaces(mesh);
}

void checkFrame(const xfile::XFrame& frame) {
    for (const xfile::XMesh& mesh : frame.meshes) {
        checkMesh(mesh);
    }
    for (const xfile::XFrame& child : frame.children) {
        checkFrame(child);
    }
}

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
    fuzzCheck(result == xfile::xOk || result == xfile::xErrorFail || result == xfile::xErrorOutOfMemory,
              "the reader gives one of its codes");
    if (result == xfile::xOk) {
        for (const xfile::XFrame& frame : scene.rootFrames) {
            checkFrame(frame);
        }
        for (const xfile::XMesh& mesh : scene.topLevelMeshes) {
            checkMesh(mesh);
        }
    } else {
        fuzzCheck(result < 0, "a refused file gives a failure code");
        fuzzCheck(!error.empty(), "a refused file says why");
        fuzzCheck(scene.rootFrames.empty() && scene.topLevelMeshes.empty() && scene.animationSets.empty(),
                  "a refused file leaves the scene empty");
    }
    loadAsModel(data, size, result == xfile::xOk);
    return 0;
}

} // namespace tessivo::fuzz

// Feeds arbitrary bytes to the .X reader: it must return a code without crashing, and a scene it
// accepts must keep every index inside its array.
#include "model/xfile/xfile.h"

#include <cstdlib>
#include <string>

using namespace tessivo::xfile;

namespace {

void require(bool condition) {
    // Unlike assert, this check stays active when NDEBUG is defined.
    if (!condition) {
        std::abort();
    }
}

// Checks the index lists before triangulateFaces uses the mesh. Position and normal faces index
// separate arrays, so each is held to its own bound.
void checkMesh(const XMesh& mesh) {
    for (const auto& face : mesh.faces) {
        require(face.size() >= 3);
        for (std::uint32_t index : face) {
            require(index < mesh.positions.size());
        }
    }
    for (const auto& face : mesh.normalFaces) {
        for (std::uint32_t index : face) {
            require(index < mesh.normals.size());
        }
    }
    for (const XSkinWeights& skin : mesh.skinWeights) {
        // Weights pair with vertex indices by position, so the two lists must be equally long.
        require(skin.vertexIndices.size() == skin.weights.size());
        for (std::uint32_t index : skin.vertexIndices) {
            require(index < mesh.positions.size());
        }
    }
    for (std::uint32_t material : mesh.faceMaterials) {
        // A mesh without materials may still name material 0, but no other; with three materials,
        // 0 to 2 pass.
        require(material < (mesh.materials.empty() ? 1 : mesh.materials.size()));
    }
    // The result is dropped; the call is made so that a bad access inside it shows up.
    triangulateFaces(mesh);
}

// Descends depth first, so meshes on nested frames are checked too.
void checkFrame(const XFrame& frame) {
    for (const XMesh& mesh : frame.meshes) {
        checkMesh(mesh);
    }
    for (const XFrame& child : frame.children) {
        checkFrame(child);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    XScene scene;
    std::string error;
    const std::int32_t result = parseXFile(data, size, scene, &error);
    require(result == xOk || result == xErrorFail || result == xErrorOutOfMemory);
    if (result == xOk) {
        for (const XFrame& frame : scene.rootFrames) {
            checkFrame(frame);
        }
        for (const XMesh& mesh : scene.topLevelMeshes) {
            checkMesh(mesh);
        }
    } else {
        // A refusal must come with a message as well as a code.
        require(!error.empty());
    }
    return 0;
}

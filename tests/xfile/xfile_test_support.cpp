#include "xfile_test_support.h"

#include <fstream>
#include <iterator>

namespace tessivo::xfile::testing {

std::vector<std::uint8_t> readModelFile(const std::string& relativePath) {
    std::ifstream file(std::string(TESSIVO_SHARED_DIR) + "/testdata/models/" + relativePath, std::ios::binary);
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

std::int32_t parseModelFile(const std::string& relativePath, XScene& scene, std::string& error) {
    const std::vector<std::uint8_t> bytes = readModelFile(relativePath);
    if (bytes.empty()) {
        error = "cannot read " + relativePath;
        return xErrorFail;
    }
    return parseXFile(bytes.data(), bytes.size(), scene, &error);
}

std::int32_t parseText(const std::string& text, XScene& scene, std::string& error) {
    return parseXFile(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), scene, &error);
}

namespace {
void walk(const XFrame& frame, const std::function<void(const XFrame&)>& visit) {
    visit(frame);
    for (const XFrame& child : frame.children) {
        walk(child, visit);
    }
}
} // namespace

void forEachFrame(const XScene& scene, const std::function<void(const XFrame&)>& visit) {
    for (const XFrame& root : scene.rootFrames) {
        walk(root, visit);
    }
}

const XFrame* findFrame(const XScene& scene, const std::string& name) {
    const XFrame* found = nullptr;
    forEachFrame(scene, [&](const XFrame& frame) {
        if (found == nullptr && frame.name == name) {
            found = &frame;
        }
    });
    return found;
}

std::vector<const XMesh*> allMeshes(const XScene& scene) {
    std::vector<const XMesh*> meshes;
    forEachFrame(scene, [&](const XFrame& frame) {
        for (const XMesh& mesh : frame.meshes) {
            meshes.push_back(&mesh);
        }
    });
    for (const XMesh& mesh : scene.topLevelMeshes) {
        meshes.push_back(&mesh);
    }
    return meshes;
}

} // namespace tessivo::xfile::testing

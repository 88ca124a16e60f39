/*
 * Builds paths under the build tree's examples/demo folder and loads files, either through the
 * asset reader or byte for byte. readSceneAsset takes a bare name and adds the folder itself,
 * while readPlainFile opens the path exactly as given.
 */
#include "demo_test_support.h"

#include "assets/asset_reader.h"

#include <fstream>
#include <sstream>

namespace tessivo::demo_testing {

std::string sceneDir() {
    return std::string(TESSIVO_BINARY_DIR) + "/examples/demo";
}

std::string scenePath(const std::string& name) {
    return sceneDir() + "/" + name;
}

std::vector<std::uint8_t> readSceneAsset(const std::string& name) {
    std::size_t length = 0;
    const AssetBlock block = readAsset(scenePath(name).c_str(), length);
    if (!block) {
        return {};
    }
    // length counts bytes, so the copy outlives the block, which is released on return.
    return std::vector<std::uint8_t>(block.get(), block.get() + length);
}

std::string readPlainFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

} // namespace tessivo::demo_testing

/*
 * Builds throwaway folders of enciphered asset files for the model tests and walks the frame trees
 * that loading gives back. Text and shared model files are both turned into bytes and handed to
 * addBytes, the one place that enciphers and writes. containersOf and frameCount rest on
 * forEachFrame, so they share its order and its assumption that every frame is a ModelFrame. A
 * ScratchFolder has to outlive any use of the paths it returns, because its destructor deletes the
 * files.
 */
#include "model_test_support.h"

#include "tests/support/test_models.h"

#include "assets/asset_reader.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace tessivo::testing {

std::filesystem::path sharedModels() {
    return std::filesystem::path(TESSIVO_SHARED_DIR) / "testdata" / "models";
}

ScratchFolder::ScratchFolder() {
    // mkdtemp overwrites the six X characters in place, so the string must be writable and holds
    // the real folder name afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / "tessivo-model-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        throw std::runtime_error("cannot make a scratch folder");
    }
    path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
    // With an error code, remove_all reports a file system error without throwing; an exception
    // leaving a destructor would end the program.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string ScratchFolder::addBytes(const std::string& name, const std::vector<unsigned char>& bytes,
                                    const std::string& keyName) {
    const std::filesystem::path target = path_ / name;
    std::filesystem::create_directories(target.parent_path());
    std::vector<unsigned char> enciphered = bytes;
    const auto key = assetKey(assetBaseName(keyName.empty() ? name : keyName), assetKeySuffix());
    // RC4 is its own inverse, so a reader that derives the same key gets the plain bytes back by
    // the same operation.
    rc4Apply(key.data(), key.size(), enciphered.data(), enciphered.size());
    std::ofstream out(target, std::ios::binary);
    out.write(reinterpret_cast<const char*>(enciphered.data()),
              static_cast<std::streamsize>(enciphered.size()));
    return target.string();
}

std::string ScratchFolder::addShared(const std::string& sharedRelative, const std::string& name,
                                     const std::string& keyName) {
    std::ifstream in(tessivo::test::findModel(sharedRelative), std::ios::binary);
    if (!in) {
        throw std::runtime_error("missing shared file " + sharedRelative);
    }
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                           std::istreambuf_iterator<char>());
    return addBytes(name, bytes, keyName);
}

std::string ScratchFolder::addText(const std::string& name, const std::string& text,
                                   const std::string& keyName) {
    return addBytes(name, std::vector<unsigned char>(text.begin(), text.end()), keyName);
}

void forEachFrame(Frame* root, const std::function<void(ModelFrame&)>& visit) {
    // Siblings are followed by the loop and children by recursion, so the call depth grows with
    // the depth of the tree, and a null root visits nothing.
    for (Frame* frame = root; frame; frame = frame->frameSibling) {
        visit(*static_cast<ModelFrame*>(frame));
        forEachFrame(frame->frameFirstChild, visit);
    }
}

std::vector<ModelMeshContainer*> containersOf(const CAllocateHierarchy& model) {
    std::vector<ModelMeshContainer*> out;
    forEachFrame(model.rootFrame, [&](ModelFrame& frame) {
        for (MeshContainer* c = frame.meshContainer; c; c = c->nextMeshContainer) {
            out.push_back(static_cast<ModelMeshContainer*>(c));
        }
    });
    return out;
}

int frameCount(Frame* root) {
    int count = 0;
    forEachFrame(root, [&](ModelFrame&) { ++count; });
    return count;
}

std::vector<unsigned char> solidTga(int width, int height, unsigned char b, unsigned char g,
                                    unsigned char r) {
    std::vector<unsigned char> bytes(18, 0);
    bytes[2] = 2;
    // Only the low byte of each size is written, which limits width and height to 255.
    bytes[12] = static_cast<unsigned char>(width);
    bytes[14] = static_cast<unsigned char>(height);
    bytes[16] = 24;
    for (int i = 0; i < width * height; ++i) {
        bytes.insert(bytes.end(), {b, g, r});
    }
    return bytes;
}

} // namespace tessivo::testing

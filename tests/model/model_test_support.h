#pragma once
// Helpers of the model tests: a scratch folder that holds enciphered copies of the shared model
// files (so loads go through the real asset path), and walks over loaded frame trees.
#include "model/allocate_hierarchy.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace tessivo::testing {

// The shared test models folder.
std::filesystem::path sharedModels();

// A fresh folder under the system's temp folder, removed with everything in it at destruction.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // The folder.
    const std::filesystem::path& path() const { return path_; }
    // Writes bytes enciphered under the key of keyName's base name (default: name's) to name, a
    // path inside the folder ('/' separated, folders made as needed). Returns the full path.
    std::string addBytes(const std::string& name, const std::vector<unsigned char>& bytes,
                         const std::string& keyName = "");
    // The same for a model file named as under the shared models folder (tests/support/test_models.h).
    std::string addShared(const std::string& sharedRelative, const std::string& name,
                          const std::string& keyName = "");
    // The same for text.
    std::string addText(const std::string& name, const std::string& text, const std::string& keyName = "");

private:
    std::filesystem::path path_;
};

// Calls visit for every frame, depth first (containers' order of drawing).
void forEachFrame(Frame* root, const std::function<void(ModelFrame&)>& visit);

// Every container of a model, in walk order.
std::vector<ModelMeshContainer*> containersOf(const CAllocateHierarchy& model);

// Number of frames of a tree.
int frameCount(Frame* root);

// A tiny 24-bit uncompressed TGA picture of w x h pixels of one colour (b, g, r).
std::vector<unsigned char> solidTga(int width, int height, unsigned char b, unsigned char g, unsigned char r);

} // namespace tessivo::testing

/*
 * Connects the asset reader to the two consumers of its bytes, the texture decoder and the
 * hierarchy loader. Each loader clears its outputs, checks lengths, reads the whole asset into a
 * block it owns, and hands that block on for the length of one call.
 */
#include "model/asset_loaders.h"

#include "assets/asset_reader.h"

namespace tessivo {

HRESULT createTextureFromAsset(const std::string& path, TextureRef& outTexture) {
    return createTextureFromAssetIn("", path, outTexture);
}

HRESULT createTextureFromAssetIn(const std::string& folder, const std::string& name, TextureRef& outTexture) {
    outTexture.reset();
    // Refused before any read. Folder and name are measured separately, so a 500-byte folder with
    // a 200-byte name passes.
    if (name.size() > maxAssetPathLength || folder.size() > maxAssetFolderLength) {
        return E_INVALIDARG;
    }
    std::size_t length = 0;
    AssetBlock bytes = readAssetInFolder(folder, name, assetKeySuffix(), length);
    if (!bytes) {
        return E_FAIL;
    }
    // Size, format and a full mip chain come from the picture itself.
    return createTextureFromFileInMemory(bytes.get(), length, true, outTexture);
}

HRESULT loadMeshHierarchyFromAsset(const std::string& path, AllocateHierarchy& allocator, Frame** outRoot,
                                   std::shared_ptr<AnimationController>* outController) {
    // Cleared ahead of every check, so a failed load never leaves the caller with an old root or
    // controller.
    if (outRoot) {
        *outRoot = nullptr;
    }
    if (outController) {
        outController->reset();
    }
    if (path.size() > maxAssetPathLength) {
        return E_INVALIDARG;
    }
    std::size_t length = 0;
    AssetBlock bytes = readAssetInFolder("", path, assetKeySuffix(), length);
    if (!bytes) {
        return E_FAIL;
    }
    return loadMeshHierarchyFromMemory(bytes.get(), length, allocator, outRoot, outController);
}

} // namespace tessivo

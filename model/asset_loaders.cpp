#include "model/asset_loaders.h"

#include "assets/asset_reader.h"
#include "common/path/windows_path.h"

#include <cstdio>
#include <cstdlib>

namespace tessivo {

AssetBlock readResolvedAsset(const std::string& path, std::size_t& outLength) {
    outLength = 0;
    if (path.empty() || path.size() > maxAssetPathLength) {
        return nullptr;
    }
    const std::string resolved = resolveWindowsPath("", path);
    const std::string writtenBase = assetBaseName(path);
    if (assetBaseName(resolved) == writtenBase) {
        return readAsset(resolved.c_str(), outLength);
    }
    // The file on disk spells its base name in another case: decipher it under the name as written,
    // which is the key a Windows reader would have used.
    std::FILE* file = std::fopen(resolved.c_str(), "rb");
    if (!file) {
        return nullptr;
    }
    long size = -1;
    if (std::fseek(file, 0, SEEK_END) == 0) {
        size = std::ftell(file);
    }
    if (size < 0 || std::fseek(file, 0, SEEK_SET) != 0) {
        std::fclose(file);
        return nullptr;
    }
    AssetBlock block(static_cast<unsigned char*>(std::malloc(static_cast<std::size_t>(size) + 1)));
    if (!block) {
        std::fclose(file);
        return nullptr;
    }
    const std::size_t length = std::fread(block.get(), 1, static_cast<std::size_t>(size), file);
    std::fclose(file);
    block[length] = 0;
    const auto key = assetKey(writtenBase, assetKeySuffix());
    rc4Apply(key.data(), key.size(), block.get(), length);
    outLength = length;
    return block;
}

HRESULT createTextureFromAsset(const std::string& path, TextureRef& outTexture) {
    outTexture.reset();
    if (path.size() > maxAssetPathLength) {
        return E_INVALIDARG;
    }
    std::size_t length = 0;
    AssetBlock bytes = readResolvedAsset(path, length);
    if (!bytes) {
        return E_FAIL;
    }
    // Size, format and a full mip chain come from the picture itself.
    return createTextureFromFileInMemory(bytes.get(), length, true, outTexture);
}

HRESULT loadMeshHierarchyFromAsset(const std::string& path, AllocateHierarchy& allocator, Frame** outRoot,
                                   std::shared_ptr<AnimationController>* outController) {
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
    AssetBlock bytes = readResolvedAsset(path, length);
    if (!bytes) {
        return E_FAIL;
    }
    return loadMeshHierarchyFromMemory(bytes.get(), length, allocator, outRoot, outController);
}

} // namespace tessivo

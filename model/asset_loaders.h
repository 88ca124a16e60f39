#pragma once
// Loaders over the enciphered asset reader: the bytes of an asset go to the texture decoder or the
// .X hierarchy loader, and the consumer's result code comes back unchanged. Paths may be written
// the Windows way (see common/path); the asset key always comes from the base name as written.
#include "assets/asset_reader.h"
#include "model/texture_ref.h"
#include "model/hierarchy/hierarchy.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace tessivo {

// Longest path accepted by the loaders (bytes); longer ones fail with E_INVALIDARG.
inline constexpr std::size_t maxAssetPathLength = 259;

// Reads and deciphers the asset that path names, resolving it on disk the Windows way but keying
// it by the base name as written. Returns the block (outLength bytes, one allocation, freed by the
// holder), or null with outLength 0 when it cannot be read.
AssetBlock readResolvedAsset(const std::string& path, std::size_t& outLength);

// Reads path and decodes it into a new texture with a full mip chain (the caller holds the
// reference). E_FAIL when the file cannot be read or is no picture we decode. Any thread.
HRESULT createTextureFromAsset(const std::string& path, TextureRef& outTexture);

// Reads path and loads its hierarchy through allocator (loadMeshHierarchyFromMemory); the buffer is
// released after the call. E_FAIL when the file cannot be read.
HRESULT loadMeshHierarchyFromAsset(const std::string& path, AllocateHierarchy& allocator, Frame** outRoot,
                                   std::shared_ptr<AnimationController>* outController);

} // namespace tessivo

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

// Longest path (or texture name) accepted by the loaders (bytes); longer ones fail with E_INVALIDARG.
inline constexpr std::size_t maxAssetPathLength = 259;

// Longest folder a texture is looked for in: a model's folder (at most one path long) joined with
// the texture directory (at most one path long). Each part has its own limit, not their sum.
inline constexpr std::size_t maxAssetFolderLength = 2 * maxAssetPathLength + 1;

// Reads path and decodes it into a new texture with a full mip chain (the caller holds the
// reference). E_FAIL when the file cannot be read or is no picture we decode. Any thread.
HRESULT createTextureFromAsset(const std::string& path, TextureRef& outTexture);

// The same for a texture name taken relative to folder (a material's texture in the texture folder).
HRESULT createTextureFromAssetIn(const std::string& folder, const std::string& name, TextureRef& outTexture);

// Reads path and loads its hierarchy through allocator (loadMeshHierarchyFromMemory); the buffer is
// released after the call. E_FAIL when the file cannot be read.
HRESULT loadMeshHierarchyFromAsset(const std::string& path, AllocateHierarchy& allocator, Frame** outRoot,
                                   std::shared_ptr<AnimationController>* outController);

} // namespace tessivo

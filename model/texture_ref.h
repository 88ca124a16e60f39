#pragma once
// How models hold textures: shared references to graphics-layer textures built in CPU memory
// (their GL objects are made on the drawing thread when first used).
#include "platform/image/image.h"
#include "platform/mesh/hresult.h"

#include <memory>

namespace tessivo {

struct GfxTexture;

// One reference to a texture; null for none.
using TextureRef = std::shared_ptr<GfxTexture>;

// Makes a texture of a decoded picture (no GL call; safe on any thread).
HRESULT createTextureFromImage(DecodedImage image, TextureRef& outTexture);

} // namespace tessivo

#pragma once
// How models hold textures: counted references to graphics-layer textures, built in CPU memory
// (their GL objects are made on the drawing thread when first used).
#include "platform/gfx/texture.h"

namespace tessivo {

// One reference to a texture; null for none.
using TextureRef = GfxTextureRef;

} // namespace tessivo

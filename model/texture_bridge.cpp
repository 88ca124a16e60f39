#include "model/texture_ref.h"

namespace tessivo {

// Stand-in until the graphics layer's textures are part of the tree: the decoded picture itself.
struct GfxTexture {
    DecodedImage image;
};

HRESULT createTextureFromImage(DecodedImage image, TextureRef& outTexture) {
    outTexture.reset();
    if (image.empty()) {
        return E_FAIL;
    }
    outTexture = std::make_shared<GfxTexture>(GfxTexture{std::move(image)});
    return S_OK;
}

} // namespace tessivo

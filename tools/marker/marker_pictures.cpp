/*
 * Reads a file into memory, has lookAtAsset find its state and plain bytes, decodes those and
 * scales the picture to the size for registering.
 */
#include "tools/marker/marker_pictures.h"

#include "assets/asset_reader.h"
#include "platform/image/image.h"
#include "tools/asset/kind/asset_kind.h"
#include "tools/marker/marker_sheet.h"

#include <opencv2/imgproc.hpp>

#include <fstream>
#include <iterator>
#include <vector>

namespace tessivo::marker_tools {

cv::Mat readMarkerPattern(const std::string& path, const std::string& suffix, std::string& state) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        state = "missing";
        return {};
    }
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const AssetLook look = lookAtAsset(std::move(bytes), assetBaseName(path), suffix);
    state = assetStateName(look.state);
    DecodedImage image;
    // state is already set here, so the caller can report it when the Mat is empty. Unknown bytes
    // are not decoded.
    if (look.state == AssetState::unknown || !decodeImage(look.plain.data(), look.plain.size(), image)) {
        return {};
    }
    // Wraps the buffer of image without copying; the conversion below gives the result pixels of
    // its own.
    cv::Mat bgra(image.height, image.width, CV_8UC4, image.bgra.data());
    cv::Mat bgr;
    cv::cvtColor(bgra, bgr, cv::COLOR_BGRA2BGR);
    return registerPicture(bgr);
}

} // namespace tessivo::marker_tools

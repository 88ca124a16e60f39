/*
 * Decodes the input straight from memory and checks that the picture agrees with the returned
 * flag, whether decoding succeeded or not.
 */
#include "platform/image/image.h"
#include "tests/fuzz/targets/fuzz_targets.h"

namespace tessivo::fuzz {

int fuzzImage(const std::uint8_t* data, std::size_t size) {
    DecodedImage image;
    const bool decoded = decodeImage(data, size, image);
    if (decoded) {
        fuzzCheck(!image.empty(), "a decoded picture has pixels");
        // The cast makes the whole product std::size_t; a 3 x 2 picture needs 24 bytes.
        fuzzCheck(image.bgra.size() == static_cast<std::size_t>(image.width) * image.height * 4,
                  "the pixels are packed rows of 4 bytes");
    } else {
        fuzzCheck(image.empty() && image.bgra.empty(), "a failed decode leaves the picture empty");
    }
    return 0;
}

} // namespace tessivo::fuzz

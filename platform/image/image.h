#pragma once
// Image decoding for textures, marker pictures and stamped bitmaps.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tessivo {

// A decoded picture: 8-bit blue, green, red, alpha per pixel, row 0 at the top of the picture,
// rows packed (stride = width * 4).
struct DecodedImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> bgra;
    bool empty() const { return width <= 0 || height <= 0; }
};

// Decodes an image file held in memory: PNG, JPEG, BMP, TIFF and WebP through OpenCV, TGA and DDS
// with their alpha. Returns false, leaving out empty, when the bytes are no such picture or its
// header claims more than 8192 x 8192 pixels.
bool decodeImage(const std::uint8_t* bytes, std::size_t length, DecodedImage& out);

// Reads and decodes an image file from the file system.
bool loadImageFile(const char* path, DecodedImage& out);

} // namespace tessivo

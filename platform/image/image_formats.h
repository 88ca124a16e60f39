#pragma once
// Decoders of our own for the picture formats OpenCV does not read and real .X models use.
#include "platform/image/image.h"

#include <cstddef>
#include <cstdint>

namespace tessivo {

// True when the bytes start with the DDS signature.
bool looksLikeDds(const std::uint8_t* bytes, std::size_t length);

// Decodes the top mip level of a DDS file: DXT1, DXT3, DXT5, and uncompressed 32- and 24-bit RGB
// with or without alpha. False (out empty) for anything else or a truncated file.
bool decodeDds(const std::uint8_t* bytes, std::size_t length, DecodedImage& out);

// Decodes a TGA file: true-colour 24/32-bit and grey 8-bit, uncompressed or run-length encoded,
// either origin. False (out empty) for anything else or a truncated file.
bool decodeTga(const std::uint8_t* bytes, std::size_t length, DecodedImage& out);

} // namespace tessivo

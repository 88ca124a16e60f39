/*
 * Decodes the top level of a DDS picture into tightly packed 8-bit BGRA. decodeDds checks
 * signature, header size, dimensions and a least byte count before it allocates, then takes one of
 * two paths: 4 x 4 blocks for DXT1, DXT3 and DXT5, or 24- and 32-bit pixels unpacked through the
 * header's channel masks. The block helpers fill a 16-pixel scratch array that is then copied into
 * the picture. The output is reset at the start and filled only at the end, so a false return
 * leaves it empty.
 */
#include "platform/image/image_formats.h"

#include <algorithm>
#include <cstring>

namespace tessivo {

namespace {

constexpr std::size_t dataOffset = 128; // signature + 124-byte header
constexpr std::uint32_t pixelFormatAlpha = 0x1, pixelFormatFourCC = 0x4, pixelFormatRgb = 0x40;
// Bounding both sides keeps width + 3 from wrapping in 32 bits and lets the sizes fit an int.
constexpr int maxSide = 32768;

std::uint32_t read32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::uint32_t fourCC(const char* code) {
    return read32(reinterpret_cast<const std::uint8_t*>(code));
}

// 5:6:5 colour to 8-bit b, g, r.
void expand565(std::uint16_t c, int out[3]) {
    const int r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
    // The top bits are repeated at the bottom so the full range is reached: 31 becomes 248 | 7 =
    // 255, and 16 becomes 128 | 4 = 132.
    out[0] = (b << 3) | (b >> 2);
    out[1] = (g << 2) | (g >> 4);
    out[2] = (r << 3) | (r >> 2);
}

// Colour part of a DXT block into 16 BGRA pixels; alpha is 255 or, for DXT1's 3-colour mode, 0.
void decodeColourBlock(const std::uint8_t* block, bool dxt1, std::uint8_t pixels[16][4]) {
    const std::uint16_t c0 = static_cast<std::uint16_t>(block[0] | block[1] << 8);
    const std::uint16_t c1 = static_cast<std::uint16_t>(block[2] | block[3] << 8);
    int palette[4][4];
    expand565(c0, palette[0]);
    expand565(c1, palette[1]);
    palette[0][3] = palette[1][3] = 255;
    // For DXT1 the order of the two raw colours selects the mode; the other formats use four
    // colours whatever the order.
    const bool fourColours = !dxt1 || c0 > c1;
    for (int k = 0; k < 3; ++k) {
        if (fourColours) {
            palette[2][k] = (2 * palette[0][k] + palette[1][k]) / 3;
            palette[3][k] = (palette[0][k] + 2 * palette[1][k]) / 3;
        } else {
            palette[2][k] = (palette[0][k] + palette[1][k]) / 2;
            palette[3][k] = 0;
        }
    }
    palette[2][3] = 255;
    palette[3][3] = fourColours ? 255 : 0;
    const std::uint32_t codes = read32(block + 4);
    for (int i = 0; i < 16; ++i) {
        // Two bits per pixel from the lowest up, row by row: pixel 5 takes bits 10 and 11.
        const int code = (codes >> (2 * i)) & 3;
        for (int k = 0; k < 4; ++k) {
            pixels[i][k] = static_cast<std::uint8_t>(palette[code][k]);
        }
    }
}

// DXT5 interpolated alpha block into the alpha channel of 16 pixels.
void decodeAlphaBlock(const std::uint8_t* block, std::uint8_t pixels[16][4]) {
    int alpha[8];
    alpha[0] = block[0];
    alpha[1] = block[1];
    // The order of the end values picks the mode. 200 and 60 give six steps between them, 180 down
    // to 80; 50 and 100 give four, 60 up to 90, plus a fixed 0 and 255.
    if (alpha[0] > alpha[1]) {
        for (int i = 1; i < 7; ++i) {
            alpha[i + 1] = ((7 - i) * alpha[0] + i * alpha[1]) / 7;
        }
    } else {
        for (int i = 1; i < 5; ++i) {
            alpha[i + 1] = ((5 - i) * alpha[0] + i * alpha[1]) / 5;
        }
        alpha[6] = 0;
        alpha[7] = 255;
    }
    // The 48 bits are joined first because a 3-bit code can straddle bytes: pixel 2 uses bits 6 to
    // 8.
    std::uint64_t codes = 0;
    for (int i = 0; i < 6; ++i) {
        codes |= static_cast<std::uint64_t>(block[2 + i]) << (8 * i);
    }
    for (int i = 0; i < 16; ++i) {
        pixels[i][3] = static_cast<std::uint8_t>(alpha[(codes >> (3 * i)) & 7]);
    }
}

// Shift and width of a channel mask.
void maskShape(std::uint32_t mask, int& shift, int& bits) {
    shift = 0;
    bits = 0;
    // Without this return a zero mask would keep the next loop running forever.
    if (mask == 0) {
        return;
    }
    while (!(mask & 1u)) {
        mask >>= 1;
        ++shift;
    }
    while (mask & 1u) {
        mask >>= 1;
        ++bits;
    }
}

std::uint8_t channel(std::uint32_t pixel, std::uint32_t mask) {
    int shift = 0, bits = 0;
    maskShape(mask, shift, bits);
    if (bits == 0) {
        return 0;
    }
    const std::uint64_t value = (pixel & mask) >> shift;
    const std::uint64_t top = (std::uint64_t{1} << bits) - 1u; // bits may be 32
    // Scales to 0..255 with rounding: 16 in a 5-bit channel gives (4080 + 15) / 31 = 132.
    return static_cast<std::uint8_t>((value * 255u + top / 2) / top);
}

} // namespace

bool looksLikeDds(const std::uint8_t* bytes, std::size_t length) {
    return bytes && length >= 4 && std::memcmp(bytes, "DDS ", 4) == 0;
}

bool decodeDds(const std::uint8_t* bytes, std::size_t length, DecodedImage& out) {
    out = DecodedImage{};
    if (!looksLikeDds(bytes, length) || length < dataOffset || read32(bytes + 4) != 124) {
        return false;
    }
    const std::uint32_t height = read32(bytes + 12), width = read32(bytes + 16);
    const std::uint32_t flags = read32(bytes + 80), code = read32(bytes + 84), bitCount = read32(bytes + 88);
    const std::uint32_t masks[4] = {read32(bytes + 92), read32(bytes + 96), read32(bytes + 100),
                                    read32(bytes + 104)};
    if (width == 0 || height == 0 || width > maxSide || height > maxSide) {
        return false;
    }
    const std::uint8_t* data = bytes + dataOffset;
    const std::size_t available = length - dataOffset;
    const std::size_t leastBytes = std::min(((width + 3) / 4) * static_cast<std::size_t>((height + 3) / 4) * 8,
                                            static_cast<std::size_t>(width) * height * 3);
    if (available < leastBytes) {
        return false; // fewer bytes than any format needs (DXT1, or 24-bit for tiny pictures)
    }
    // Allocated only after the byte check, as a header claiming 32768 x 32768 would otherwise ask
    // for 4 GiB whatever the file's length.
    std::vector<std::uint8_t> bgra(static_cast<std::size_t>(width) * height * 4);

    if (flags & pixelFormatFourCC) {
        const bool dxt1 = code == fourCC("DXT1"), dxt3 = code == fourCC("DXT3"),
                   dxt5 = code == fourCC("DXT5");
        if (!dxt1 && !dxt3 && !dxt5) {
            return false;
        }
        const std::size_t blockBytes = dxt1 ? 8 : 16;
        const std::size_t blocksWide = (width + 3) / 4, blocksHigh = (height + 3) / 4;
        if (available / blockBytes < blocksWide * blocksHigh) {
            return false;
        }
        for (std::size_t by = 0; by < blocksHigh; ++by) {
            for (std::size_t bx = 0; bx < blocksWide; ++bx) {
                const std::uint8_t* block = data + (by * blocksWide + bx) * blockBytes;
                std::uint8_t pixels[16][4];
                // In DXT3 and DXT5 the colour half follows 8 bytes of alpha. It must be decoded
                // first, because it writes an alpha of 255 that the steps below replace.
                decodeColourBlock(dxt1 ? block : block + 8, dxt1, pixels);
                if (dxt3) {
                    for (int i = 0; i < 16; ++i) {
                        const int nibble = (block[i / 2] >> (4 * (i % 2))) & 15;
                        pixels[i][3] = static_cast<std::uint8_t>(nibble * 17);
                    }
                } else if (dxt5) {
                    decodeAlphaBlock(block, pixels);
                }
                for (int i = 0; i < 16; ++i) {
                    const std::size_t x = bx * 4 + static_cast<std::size_t>(i % 4),
                                      y = by * 4 + static_cast<std::size_t>(i / 4);
                    // Blocks at the right and bottom edges can reach outside the picture: at width
                    // 5 the second block covers x 4 to 7 and only x 4 is kept.
                    if (x < width && y < height) {
                        std::memcpy(&bgra[(y * width + x) * 4], pixels[i], 4);
                    }
                }
            }
        }
    } else if ((flags & pixelFormatRgb) && (bitCount == 32 || bitCount == 24)) {
        const std::size_t pixelBytes = bitCount / 8;
        const std::size_t pitch = width * pixelBytes; // rows are tightly packed in the top level
        if (available / pitch < height) {
            return false;
        }
        // For a zero alpha mask channel would return 0 and make the picture fully transparent, so
        // 255 is used instead.
        const bool alpha = (flags & pixelFormatAlpha) != 0 && masks[3] != 0;
        for (std::size_t i = 0; i < static_cast<std::size_t>(width) * height; ++i) {
            const std::uint8_t* p = data + i * pixelBytes;
            // A 24-bit pixel is joined from 3 bytes, since read32 on the last one could pass the
            // end of the data.
            const std::uint32_t pixel = pixelBytes == 4 ? read32(p) : (p[0] | p[1] << 8 | p[2] << 16);
            std::uint8_t* d = &bgra[i * 4];
            // The masks are stored red, green, blue, alpha, so the colour ones are taken in
            // reverse for BGRA.
            d[0] = channel(pixel, masks[2]);
            d[1] = channel(pixel, masks[1]);
            d[2] = channel(pixel, masks[0]);
            d[3] = alpha ? channel(pixel, masks[3]) : 255;
        }
    } else {
        return false;
    }
    out.width = static_cast<int>(width);
    out.height = static_cast<int>(height);
    out.bgra = std::move(bgra);
    return true;
}

} // namespace tessivo

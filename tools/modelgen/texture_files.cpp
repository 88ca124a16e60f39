/*
 * Builds small TGA and DDS files in memory from a tile pattern that follows from seed and tile
 * position. Both makers and tileColour take their colours from tileBits, so the two formats show
 * the same picture for the same seed and a test can work out any pixel. The buffers start as
 * zeros, and header fields that aren't set rely on that.
 */
#include "tools/modelgen/texture_files.h"

#include <cstring>

namespace tessivo::modelgen {
namespace {

void put16(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value) {
    out[at] = static_cast<std::uint8_t>(value);
    out[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

void put32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value) {
    put16(out, at, value & 0xffff);
    put16(out, at + 2, value >> 16);
}

// The 5:6:5 channels of a tile.
void tileBits(int seed, int tx, int ty, int& r5, int& g6, int& b5) {
    // Unsigned arithmetic lets the products wrap without undefined behaviour. Bits 0 to 4 give
    // red, 5 to 10 green and 11 to 15 blue: seed 0 and tile (1, 0) give 40503, so 23, 49 and 19.
    const unsigned h = static_cast<unsigned>(seed) * 2654435761u ^ static_cast<unsigned>(tx) * 40503u ^
                       static_cast<unsigned>(ty) * 9973u;
    r5 = static_cast<int>(h % 32);
    g6 = static_cast<int>((h / 32) % 64);
    b5 = static_cast<int>((h / 2048) % 32);
}

} // namespace

Rgb tileColour(int seed, int tx, int ty) {
    int r5, g6, b5;
    tileBits(seed, tx, ty, r5, g6, b5);
    // Repeating the top bits at the bottom stretches the range to a full 0 to 255: 31 becomes 255,
    // and 23, 49, 19 become 189, 199, 156.
    return {static_cast<std::uint8_t>((r5 << 3) | (r5 >> 2)), static_cast<std::uint8_t>((g6 << 2) | (g6 >> 4)),
            static_cast<std::uint8_t>((b5 << 3) | (b5 >> 2))};
}

std::vector<std::uint8_t> makeTgaTexture(int width, int height, int seed) {
    // An 18-byte header and 3 bytes a pixel; a 64 x 64 texture takes 12306 bytes.
    std::vector<std::uint8_t> out(18 + static_cast<std::size_t>(width) * height * 3);
    out[2] = 2; // uncompressed true colour
    put16(out, 12, static_cast<std::uint32_t>(width));
    put16(out, 14, static_cast<std::uint32_t>(height));
    out[16] = 24;
    out[17] = 0x20; // first row at the top
    std::size_t at = 18;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Rgb c = tileColour(seed, x / 4, y / 4);
            // TGA stores blue first.
            out[at++] = c.b;
            out[at++] = c.g;
            out[at++] = c.r;
        }
    }
    return out;
}

std::vector<std::uint8_t> makeDdsTexture(int width, int height, int seed) {
    const std::size_t blocks = static_cast<std::size_t>(width / 4) * static_cast<std::size_t>(height / 4);
    // The magic and header take 128 bytes and each 4 x 4 block 8, so a 64 x 64 texture takes 2176.
    std::vector<std::uint8_t> out(128 + blocks * 8);
    std::memcpy(out.data(), "DDS ", 4);
    put32(out, 4, 124);
    put32(out, 8, 0x1 | 0x2 | 0x4 | 0x1000 | 0x80000); // caps, height, width, pixel format, linear size
    put32(out, 12, static_cast<std::uint32_t>(height));
    put32(out, 16, static_cast<std::uint32_t>(width));
    put32(out, 20, static_cast<std::uint32_t>(blocks * 8));
    put32(out, 28, 1);
    put32(out, 76, 32);
    put32(out, 80, 0x4); // four-character code
    std::memcpy(out.data() + 84, "DXT1", 4);
    put32(out, 108, 0x1000); // a texture
    std::size_t at = 128;
    for (int ty = 0; ty < height / 4; ++ty) {
        for (int tx = 0; tx < width / 4; ++tx) {
            int r5, g6, b5;
            tileBits(seed, tx, ty, r5, g6, b5);
            // Colour 0 on every pixel; colour 1 is black so colour 0 wins even in three-colour mode.
            put16(out, at, static_cast<std::uint32_t>((r5 << 11) | (g6 << 5) | b5));
            // The 6 bytes skipped stay zero: a black colour 1 and sixteen 2-bit indices that all
            // pick colour 0.
            at += 8;
        }
    }
    return out;
}

} // namespace tessivo::modelgen

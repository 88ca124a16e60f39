#pragma once
// Small texture files the test figures name: uncompressed TGA and DXT1 DDS, each filled with
// solid 4 x 4 tiles whose colours are exact in 5:6:5, so a decoder's output can be checked pixel
// by pixel.
#include <cstdint>
#include <vector>

namespace tessivo::modelgen {

struct Rgb {
    std::uint8_t r, g, b;
};

// The colour of the 4 x 4 tile (tx, ty) of a test texture with this seed.
Rgb tileColour(int seed, int tx, int ty);

// A width x height (multiples of 4) 24-bit uncompressed TGA, origin at the top left.
std::vector<std::uint8_t> makeTgaTexture(int width, int height, int seed);

// A width x height (multiples of 4) DXT1 DDS, one mip level.
std::vector<std::uint8_t> makeDdsTexture(int width, int height, int seed);

} // namespace tessivo::modelgen

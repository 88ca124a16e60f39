#pragma once
// A small bitmap with a different colour in every pixel, written as a BMP file for stamp tests.
#include <cstdint>
#include <string>

namespace tessivo::test {

// Size of the test bitmap. Odd sizes keep the pixel centres of the stretched pictures in the
// tests away from texel edges, so that nearest sampling has one right answer.
inline constexpr int bitmapWidth = 5;
inline constexpr int bitmapHeight = 3;

// The test bitmap's pixel (column, row), row 0 at the top, as 0xRRGGBB.
std::uint32_t bitmapPixel(int column, int row);

// Writes the test bitmap to path as a 24-bit BMP (through OpenCV's encoder). False on failure.
bool writeTestBitmap(const std::string& path);

} // namespace tessivo::test

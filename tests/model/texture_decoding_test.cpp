// Decoding of the picture formats real .X models name: TGA and DDS, alpha kept.
#include "model_test_support.h"
#include "tests/support/test_models.h"
#include "platform/image/image.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

namespace tessivo {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Fills the fixed 18-byte TGA header and leaves the other bytes zero, which means no id field and
// no colour map, so pixel data follows at once. Just the low byte of each size is set, so sizes
// stop at 255. In descriptor, 0x20 puts the top row first and the low four bits count the alpha
// bits: 0x28 is top row first with 8 bits of alpha.
Bytes tgaHeader(std::uint8_t type, int width, int height, int bits, std::uint8_t descriptor) {
    Bytes h(18, 0);
    h[2] = type;
    h[12] = static_cast<std::uint8_t>(width);
    h[14] = static_cast<std::uint8_t>(height);
    h[16] = static_cast<std::uint8_t>(bits);
    h[17] = descriptor;
    return h;
}

Bytes concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// BGRA of pixel (x, y), y = 0 at the top.
std::vector<int> pixel(const DecodedImage& image, int x, int y) {
    const std::size_t at = (static_cast<std::size_t>(y) * image.width + x) * 4;
    return {image.bgra[at], image.bgra[at + 1], image.bgra[at + 2], image.bgra[at + 3]};
}

struct PictureCase {
    const char* what;
    Bytes file;
    int width, height;
    std::vector<std::vector<int>> pixels; // row by row from the top, BGRA
};

// A fatal failure returns from this helper, so the cases after it in the table are not run;
// SCOPED_TRACE puts the failing case's name in the message.
void expectPictures(const std::vector<PictureCase>& cases) {
    for (const PictureCase& c : cases) {
        SCOPED_TRACE(c.what);
        DecodedImage image;
        ASSERT_TRUE(decodeImage(c.file.data(), c.file.size(), image));
        ASSERT_EQ(image.width, c.width);
        ASSERT_EQ(image.height, c.height);
        for (int i = 0; i < c.width * c.height; ++i) {
            EXPECT_EQ(pixel(image, i % c.width, i / c.width), c.pixels[static_cast<std::size_t>(i)])
                << "pixel " << i;
        }
    }
}

TEST(DecodeTga, OrientationAlphaAndRunLengths) {
    const Bytes red = {0, 0, 255}, green = {0, 255, 0};
    std::vector<PictureCase> cases;
    // 2 x 2, bottom row first (descriptor 0): stored rows are red red / green green.
    cases.push_back({"24-bit bottom-up",
                     concat(tgaHeader(2, 2, 2, 24, 0), concat(concat(red, red), concat(green, green))),
                     2,
                     2,
                     {{0, 255, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {0, 0, 255, 255}}});
    cases.push_back({"32-bit top-down with alpha",
                     concat(tgaHeader(2, 2, 1, 32, 0x28), Bytes{1, 2, 3, 4, 5, 6, 7, 8}),
                     2,
                     1,
                     {{1, 2, 3, 4}, {5, 6, 7, 8}}});
    // The descriptor 0x20 declares no alpha bits, so the stored fourth byte 0 is ignored instead
    // of making the pixel transparent.
    cases.push_back({"32-bit without alpha bits is opaque",
                     concat(tgaHeader(2, 1, 1, 32, 0x20), Bytes{1, 2, 3, 0}),
                     1,
                     1,
                     {{1, 2, 3, 255}}});
    // RLE: a run of 3 red, then a raw packet of 1 green (top-down).
    cases.push_back({"run-length 24-bit",
                     concat(tgaHeader(10, 4, 1, 24, 0x20), Bytes{0x82, 0, 0, 255, 0x00, 0, 255, 0}),
                     4,
                     1,
                     {{0, 0, 255, 255}, {0, 0, 255, 255}, {0, 0, 255, 255}, {0, 255, 0, 255}}});
    cases.push_back({"8-bit grey",
                     concat(tgaHeader(3, 2, 1, 8, 0x20), Bytes{10, 200}),
                     2,
                     1,
                     {{10, 10, 10, 255}, {200, 200, 200, 255}}});
    expectPictures(cases);
}

TEST(DecodeTga, RefusesTruncatedAndOverlongRuns) {
    // Four 24-bit pixels need 12 bytes and get 11. The control byte 0x85 means a run of 5 + 1 = 6,
    // and 0x01 promises two raw pixels where only two bytes follow. The 16-bit picture has the 4
    // bytes it needs, so its depth alone is the ground for refusal.
    const Bytes cases[] = {
        concat(tgaHeader(2, 2, 2, 24, 0), Bytes(11, 0)),               // one byte short
        concat(tgaHeader(10, 2, 1, 24, 0x20), Bytes{0x85, 0, 0, 255}), // run of 6 into 2 pixels
        concat(tgaHeader(10, 2, 1, 24, 0x20), Bytes{0x01, 0, 0}),      // raw packet cut short
        concat(tgaHeader(2, 2, 1, 16, 0x20), Bytes(4, 0)),             // 16-bit is not read
    };
    for (const Bytes& file : cases) {
        DecodedImage image;
        EXPECT_FALSE(decodeImage(file.data(), file.size(), image));
        EXPECT_TRUE(image.empty());
    }
}

// Writes v over four existing bytes, lowest byte first: 0xFF0000 becomes 00 00 FF 00. The buffer
// must already reach at + 4, as nothing is appended or checked.
void put32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
    }
}

// Builds the 4-byte magic and the 124-byte DDS header; height comes before width, and the 32-byte
// pixel format starts at offset 76. flags says which fields count: 0x4 the fourCC, 0x40 the bit
// count and colour masks, 0x41 these with the alpha mask as well.
Bytes ddsHeader(int width, int height, std::uint32_t flags, const char* fourCC, std::uint32_t bits,
                std::uint32_t r = 0, std::uint32_t g = 0, std::uint32_t b = 0, std::uint32_t a = 0) {
    Bytes h(128, 0);
    std::memcpy(h.data(), "DDS ", 4);
    put32(h, 4, 124);
    put32(h, 12, static_cast<std::uint32_t>(height));
    put32(h, 16, static_cast<std::uint32_t>(width));
    put32(h, 76, 32);
    put32(h, 80, flags);
    if (fourCC) {
        std::memcpy(&h[84], fourCC, 4);
    }
    put32(h, 88, bits);
    put32(h, 92, r);
    put32(h, 96, g);
    put32(h, 100, b);
    put32(h, 104, a);
    return h;
}

TEST(DecodeDds, UncompressedAndBlockCompressed) {
    std::vector<PictureCase> cases;
    // Read as a little-endian number the first pixel is 0x40302010, so the red mask picks 0x30 and
    // the alpha mask 0x40, which gives the stored bytes back unchanged as BGRA.
    cases.push_back({"32-bit ARGB with alpha",
                     concat(ddsHeader(2, 1, 0x41, nullptr, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u),
                            Bytes{0x10, 0x20, 0x30, 0x40, 0xFF, 0x00, 0x00, 0x80}),
                     2,
                     1,
                     {{0x10, 0x20, 0x30, 0x40}, {0xFF, 0x00, 0x00, 0x80}}});
    // The alpha mask is left at 0, so the stored 0 counts for nothing and the pixel is opaque.
    cases.push_back({"32-bit XRGB is opaque",
                     concat(ddsHeader(1, 1, 0x40, nullptr, 32, 0xFF0000, 0xFF00, 0xFF), Bytes{1, 2, 3, 0}),
                     1,
                     1,
                     {{1, 2, 3, 255}}});
    cases.push_back({"24-bit RGB",
                     concat(ddsHeader(1, 1, 0x40, nullptr, 24, 0xFF0000, 0xFF00, 0xFF), Bytes{9, 8, 7}),
                     1,
                     1,
                     {{9, 8, 7, 255}}});
    // DXT1 4-colour block: c0 red (0xF800), c1 blue (0x001F); row 0 uses codes 0, 1, 2, 3.
    {
        Bytes block = {0x00, 0xF8, 0x1F, 0x00, 0b11100100, 0, 0, 0};
        // c0 is the greater, which selects four colours. Code 2 is (2 * c0 + c1) / 3, red 170 and
        // blue 85, and code 3 the reverse. Codes are two bits each from the low end, so 0b11100100
        // reads 0, 1, 2, 3.
        std::vector<std::vector<int>> pixels = {
            {0, 0, 255, 255}, {255, 0, 0, 255}, {85, 0, 170, 255}, {170, 0, 85, 255}};
        cases.push_back({"DXT1 four colours", concat(ddsHeader(4, 1, 0x4, "DXT1", 0), block), 4, 1, pixels});
    }
    // DXT1 3-colour block (c0 <= c1): code 3 is transparent black.
    {
        Bytes block = {0x1F, 0x00, 0x00, 0xF8, 0b11100100, 0, 0, 0};
        // Code 2 is the plain average here, 255 / 2 cut down to 127.
        std::vector<std::vector<int>> pixels = {
            {255, 0, 0, 255}, {0, 0, 255, 255}, {127, 0, 127, 255}, {0, 0, 0, 0}};
        cases.push_back({"DXT1 three colours and transparent", concat(ddsHeader(4, 1, 0x4, "DXT1", 0), block),
                         4, 1, pixels});
    }
    // DXT3: explicit 4-bit alpha 0, 5, 10, 15 for row 0; colour all c0 white.
    {
        // Nibbles are read low first, so 0x50, 0xFA gives 0, 5, 10, 15, and multiplying by 17
        // stretches them to 0, 85, 170, 255.
        Bytes block = {0x50, 0xFA, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0};
        std::vector<std::vector<int>> pixels = {
            {255, 255, 255, 0}, {255, 255, 255, 85}, {255, 255, 255, 170}, {255, 255, 255, 255}};
        cases.push_back({"DXT3 alpha", concat(ddsHeader(4, 1, 0x4, "DXT3", 0), block), 4, 1, pixels});
    }
    // DXT5: alpha endpoints 255 and 0 (8-step mode); codes 0, 1, 2, 7 for row 0.
    {
        // Three bits per pixel from the low end give 0xE88, so the first two code bytes are 0x88
        // and 0x0E.
        const std::uint32_t codes = 0 | 1 << 3 | 2 << 6 | 7 << 9;
        Bytes block = {255,
                       0,
                       static_cast<std::uint8_t>(codes),
                       static_cast<std::uint8_t>(codes >> 8),
                       0,
                       0,
                       0,
                       0,
                       0xFF,
                       0xFF,
                       0xFF,
                       0xFF,
                       0,
                       0,
                       0,
                       0};
        // Code 2 is (6 * 255 + 0) / 7 = 218 and code 7 is 255 / 7 = 36, both rounded down.
        std::vector<std::vector<int>> pixels = {
            {255, 255, 255, 255}, {255, 255, 255, 0}, {255, 255, 255, 218}, {255, 255, 255, 36}};
        cases.push_back(
            {"DXT5 interpolated alpha", concat(ddsHeader(4, 1, 0x4, "DXT5", 0), block), 4, 1, pixels});
    }
    expectPictures(cases);
}

TEST(DecodeDds, RefusesTruncatedAndUnknownFormats) {
    // DXT1 takes 8 bytes for a 4 x 4 block and gets 7; 8 x 4 in DXT5 is two blocks, 32 bytes, and
    // gets 16. ATI2 has its full 16 bytes, so the format itself is refused. The last entry ends
    // inside the header.
    const Bytes cases[] = {
        concat(ddsHeader(4, 4, 0x4, "DXT1", 0), Bytes(7, 0)),
        concat(ddsHeader(8, 4, 0x4, "DXT5", 0), Bytes(16, 0)),
        concat(ddsHeader(4, 4, 0x4, "ATI2", 0), Bytes(16, 0)),
        concat(ddsHeader(2, 2, 0x40, nullptr, 32, 0xFF0000, 0xFF00, 0xFF), Bytes(15, 0)),
        Bytes{'D', 'D', 'S', ' ', 124, 0},
    };
    for (const Bytes& file : cases) {
        DecodedImage image;
        EXPECT_FALSE(decodeImage(file.data(), file.size(), image));
    }
}

struct TextureCase {
    const char* file;
    int width, height;
};

void expectTexturesDecode(std::initializer_list<TextureCase> cases) {
    for (const TextureCase& c : cases) {
        std::ifstream in(test::findModel(c.file), std::ios::binary);
        const Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        DecodedImage image;
        ASSERT_TRUE(decodeImage(bytes.data(), bytes.size(), image)) << c.file;
        // A width of 0 in the table means that only successful decoding is checked, not the size.
        if (c.width) {
            EXPECT_EQ(image.width, c.width) << c.file;
            EXPECT_EQ(image.height, c.height) << c.file;
        }
    }
}

TEST(DecodeImage, TexturesOfThePackagedModels) {
    expectTexturesDecode({{"assimp/bottom.tga", 256, 256}, {"assimp/test.png", 0, 0}});
}

TEST(DecodeImage, TexturesOfTheSharedModels) {
    TESSIVO_SKIP_WITHOUT_MODELS("dxsdk/Tiny/Tiny_skin.dds", "dxsdk/Tiger/tiger.bmp");
    expectTexturesDecode({{"dxsdk/Tiny/Tiny_skin.dds", 256, 256}, {"dxsdk/Tiger/tiger.bmp", 0, 0}});
}

} // namespace
} // namespace tessivo

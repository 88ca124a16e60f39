/*
 * Turns the bytes of a TGA file into BGRA pixels. The header is checked first, then the pixels are
 * unpacked in stored order into a scratch picture, and a last pass copies them to out in the order
 * the descriptor gives. out is reset on entry and filled only once the whole picture has unpacked,
 * so a refusal leaves it empty.
 */
#include "platform/image/image_formats.h"

namespace tessivo {

namespace {

constexpr std::size_t headerSize = 18;
constexpr int maxSide = 32768;

} // namespace

bool decodeTga(const std::uint8_t* bytes, std::size_t length, DecodedImage& out) {
    out = DecodedImage{};
    if (!bytes || length < headerSize) {
        return false;
    }
    const std::uint8_t idLength = bytes[0], colorMapType = bytes[1], imageType = bytes[2];
    const int width = bytes[12] | bytes[13] << 8, height = bytes[14] | bytes[15] << 8;
    const int bits = bytes[16], descriptor = bytes[17];
    const bool rle = imageType == 10 || imageType == 11;
    const bool grey = imageType == 3 || imageType == 11;
    if (colorMapType != 0 || !(imageType == 2 || imageType == 3 || rle) || width <= 0 || height <= 0 ||
        width > maxSide || height > maxSide) {
        return false;
    }
    if ((grey && bits != 8) || (!grey && bits != 24 && bits != 32)) {
        return false;
    }
    const std::size_t pixelBytes = static_cast<std::size_t>(bits / 8);
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    std::size_t at = headerSize + idLength;
    // The first test must come first: the sizes are unsigned, so length - at would wrap if the id
    // field ran past the end.
    if (at > length || (!rle && (length - at) / pixelBytes < pixels)) {
        return false;
    }
    // With 24-bit pixels and 40 bytes left, (40 / 4 + 1) * 128 allows 1408 pixels, so a 100 x 100
    // picture is refused.
    if (rle && ((length - at) / (1 + pixelBytes) + 1) * 128 < pixels) {
        return false; // even runs of 128 could not fill it: refuse before allocating the picture
    }
    // A 32-bit picture whose descriptor gives no alpha bits is opaque.
    const bool alpha = bits == 32 && (descriptor & 0x0F) != 0;
    std::vector<std::uint8_t> bgra(pixels * 4);
    // Colour pixels are stored blue, green, red already, so they are copied without swapping.
    auto put = [&](std::size_t index, const std::uint8_t* p) {
        std::uint8_t* d = &bgra[index * 4];
        if (grey) {
            d[0] = d[1] = d[2] = p[0];
            d[3] = 255;
        } else {
            d[0] = p[0];
            d[1] = p[1];
            d[2] = p[2];
            d[3] = alpha ? p[3] : 255;
        }
    };
    std::size_t index = 0;
    while (index < pixels) {
        // No bounds check is needed here, as the size test above covered all the pixels.
        if (!rle) {
            put(index++, bytes + at);
            at += pixelBytes;
            continue;
        }
        if (at >= length) {
            return false;
        }
        const std::uint8_t packet = bytes[at++];
        // The low seven bits hold the count less one: 0x83 repeats one pixel 4 times, 0x03 is
        // followed by 4 separate pixels.
        const std::size_t count = static_cast<std::size_t>(packet & 0x7F) + 1;
        // Keeps put inside bgra. Only the total is limited, so a packet may run on into the next
        // row.
        if (count > pixels - index) {
            return false;
        }
        if (packet & 0x80) {
            if (length - at < pixelBytes) {
                return false;
            }
            // at stays on the one stored pixel until the run is written.
            for (std::size_t i = 0; i < count; ++i) {
                put(index++, bytes + at);
            }
            at += pixelBytes;
        } else {
            if ((length - at) / pixelBytes < count) {
                return false;
            }
            for (std::size_t i = 0; i < count; ++i) {
                put(index++, bytes + at);
                at += pixelBytes;
            }
        }
    }
    // Rows are stored bottom-up unless descriptor bit 5 is set; bit 4 runs them right to left.
    const bool topFirst = (descriptor & 0x20) != 0, rightToLeft = (descriptor & 0x10) != 0;
    out.width = width;
    out.height = height;
    out.bgra.resize(bgra.size());
    for (int y = 0; y < height; ++y) {
        // In a bottom-up picture 4 rows high, output row 0 comes from stored row 3.
        const int sourceRow = topFirst ? y : height - 1 - y;
        for (int x = 0; x < width; ++x) {
            const int sourceColumn = rightToLeft ? width - 1 - x : x;
            const std::size_t s = (static_cast<std::size_t>(sourceRow) * width + sourceColumn) * 4;
            const std::size_t d = (static_cast<std::size_t>(y) * width + x) * 4;
            std::copy(bgra.begin() + static_cast<std::ptrdiff_t>(s),
                      bgra.begin() + static_cast<std::ptrdiff_t>(s + 4),
                      out.bgra.begin() + static_cast<std::ptrdiff_t>(d));
        }
    }
    return true;
}

} // namespace tessivo

#include "platform/image/image.h"

#include "platform/image/image_formats.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

namespace tessivo {
namespace {

// The most pixels a picture may have (8192 x 8192, the largest Direct3D 9 textures): a header
// claiming more is refused before OpenCV allocates the claimed picture, which it does before
// reading any pixel. Decoding holds the picture up to three times (decoded, BGRA, result).
constexpr std::uint64_t maxPicturePixels = std::uint64_t{1} << 26;

std::uint32_t bigEndian32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
}
std::uint32_t littleEndian32(const std::uint8_t* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint32_t littleEndian24(const std::uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16; }

bool startsWith(const std::uint8_t* bytes, std::size_t length, std::size_t at, const char* text, std::size_t size) {
    return length >= at + size && std::memcmp(bytes + at, text, size) == 0;
}

bool fits(std::uint64_t width, std::uint64_t height) {
    return width > 0 && height > 0 && width * height <= maxPicturePixels;
}

// The width and height a JPEG's first frame header states, or false when the markers before it
// cannot be walked (a JPEG reader would not find it either).
bool jpegSize(const std::uint8_t* bytes, std::size_t length, std::uint64_t& width, std::uint64_t& height) {
    std::size_t at = 2;
    while (at + 9 <= length && bytes[at] == 0xFF) {
        if (bytes[at + 1] == 0xFF) {
            ++at; // fill byte before a marker
            continue;
        }
        const std::uint8_t marker = bytes[at + 1];
        if (marker == 0xDA) {
            return false; // scan data before any frame header
        }
        const std::size_t segment = static_cast<std::size_t>(bytes[at + 2]) << 8 | bytes[at + 3];
        const bool frameHeader = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frameHeader) {
            height = static_cast<std::uint64_t>(bytes[at + 5]) << 8 | bytes[at + 6];
            width = static_cast<std::uint64_t>(bytes[at + 7]) << 8 | bytes[at + 8];
            return true;
        }
        at += 2 + segment;
    }
    return false;
}

// True unless the first directory of a TIFF file states a width or height (tags 256, 257) that
// makes the picture larger than maxPicturePixels; a missing size is left to the reader.
bool tiffSizeFits(const std::uint8_t* bytes, std::size_t length) {
    const bool little = bytes[0] == 'I';
    const auto read16 = [&](std::size_t at) -> std::uint32_t {
        return little ? bytes[at] | bytes[at + 1] << 8 : bytes[at] << 8 | bytes[at + 1];
    };
    const auto read32 = [&](std::size_t at) { return little ? littleEndian32(bytes + at) : bigEndian32(bytes + at); };
    if (length < 8) {
        return false;
    }
    const std::size_t directory = read32(4);
    if (directory > length || length - directory < 2) {
        return true;
    }
    std::uint64_t width = 1, height = 1;
    const std::size_t entries = read16(directory);
    for (std::size_t i = 0; i < entries && directory + 2 + (i + 1) * 12 <= length; ++i) {
        const std::size_t entry = directory + 2 + i * 12;
        const std::uint32_t tag = read16(entry), type = read16(entry + 2);
        const std::uint64_t value = type == 3 ? read16(entry + 8) : read32(entry + 8);
        // A tag may stand more than once, with types the reader may or may not accept: the largest
        // claim counts.
        if (tag == 256) {
            width = std::max(width, value);
        } else if (tag == 257) {
            height = std::max(height, value);
        }
    }
    return width * height <= maxPicturePixels;
}

// True for the formats handed to OpenCV (PNG, JPEG, BMP, TIFF, WebP) when the size their header
// states, where it states one plainly, fits maxPicturePixels. OpenCV reads more formats, but some
// of its readers end the process on a bad file (the DICOM one aborts), so no other is offered.
bool offeredToOpenCv(const std::uint8_t* bytes, std::size_t length) {
    if (startsWith(bytes, length, 128, "DICM", 4)) {
        // When the named format's reader turns the bytes down, OpenCV tries its others, and the
        // DICOM one (this signature) aborts the process on a bad file.
        return false;
    }
    if (startsWith(bytes, length, 0, "\x89PNG\r\n\x1a\n", 8)) {
        return length >= 24 && fits(bigEndian32(bytes + 16), bigEndian32(bytes + 20));
    }
    if (startsWith(bytes, length, 0, "BM", 2)) {
        if (length < 26) {
            return false;
        }
        const std::uint32_t headerSize = littleEndian32(bytes + 14);
        if (headerSize == 12) { // the old OS/2 header: 16-bit sizes
            return fits(bytes[18] | bytes[19] << 8, bytes[20] | bytes[21] << 8);
        }
        const auto width = static_cast<std::int32_t>(littleEndian32(bytes + 18));
        const auto height = static_cast<std::int32_t>(littleEndian32(bytes + 22)); // negative: top row first
        return fits(width < 0 ? 0 : width, height < 0 ? -static_cast<std::int64_t>(height) : height);
    }
    if (startsWith(bytes, length, 0, "\xFF\xD8\xFF", 3)) {
        std::uint64_t width = 0, height = 0;
        return jpegSize(bytes, length, width, height) && fits(width, height);
    }
    if (startsWith(bytes, length, 0, "II*\0", 4) || startsWith(bytes, length, 0, "MM\0*", 4)) {
        return tiffSizeFits(bytes, length);
    }
    if (startsWith(bytes, length, 0, "RIFF", 4) && startsWith(bytes, length, 8, "WEBP", 4)) {
        if (startsWith(bytes, length, 12, "VP8X", 4)) {
            return length >= 30 && fits(littleEndian24(bytes + 24) + 1u, littleEndian24(bytes + 27) + 1u);
        }
        if (startsWith(bytes, length, 12, "VP8 ", 4)) {
            return length >= 30 && fits((bytes[26] | bytes[27] << 8) & 0x3FFF, (bytes[28] | bytes[29] << 8) & 0x3FFF);
        }
        if (startsWith(bytes, length, 12, "VP8L", 4)) {
            const std::uint32_t bits = length >= 25 ? littleEndian32(bytes + 21) : 0;
            return length >= 25 && fits((bits & 0x3FFF) + 1u, ((bits >> 14) & 0x3FFF) + 1u);
        }
        return false;
    }
    return false;
}

} // namespace

bool decodeImage(const std::uint8_t* bytes, std::size_t length, DecodedImage& out) {
    out = DecodedImage{};
    if (!bytes || length == 0 || length > static_cast<std::size_t>(INT32_MAX)) {
        return false;
    }
    if (looksLikeDds(bytes, length)) {
        return decodeDds(bytes, length, out);
    }
    if (!offeredToOpenCv(bytes, length)) {
        // TGA has no signature: it is what is left.
        return decodeTga(bytes, length, out);
    }
    cv::Mat encoded(1, static_cast<int>(length), CV_8UC1, const_cast<std::uint8_t*>(bytes));
    cv::Mat decoded;
    try {
        decoded = cv::imdecode(encoded, cv::IMREAD_UNCHANGED);
    } catch (const cv::Exception&) {
        decoded.release();
    }
    if (decoded.empty()) {
        // TGA has no signature: it is tried when OpenCV recognises nothing.
        return decodeTga(bytes, length, out);
    }
    if (decoded.depth() != CV_8U) {
        // 16-bit and float pictures: scale to 8 bits.
        const double scale = decoded.depth() == CV_16U ? 1.0 / 257.0 : (decoded.depth() == CV_32F ? 255.0 : 1.0);
        decoded.convertTo(decoded, CV_MAKETYPE(CV_8U, decoded.channels()), scale);
    }
    cv::Mat bgra;
    switch (decoded.channels()) {
    case 1: cv::cvtColor(decoded, bgra, cv::COLOR_GRAY2BGRA); break;
    case 3: cv::cvtColor(decoded, bgra, cv::COLOR_BGR2BGRA); break;
    case 4: bgra = decoded; break;
    default: return false;
    }
    out.width = bgra.cols;
    out.height = bgra.rows;
    out.bgra.resize(static_cast<std::size_t>(out.width) * out.height * 4);
    for (int y = 0; y < out.height; ++y) {
        const std::uint8_t* row = bgra.ptr<std::uint8_t>(y);
        std::copy(row, row + out.width * 4, out.bgra.begin() + static_cast<std::ptrdiff_t>(y) * out.width * 4);
    }
    return true;
}

bool loadImageFile(const char* path, DecodedImage& out) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        out = DecodedImage{};
        return false;
    }
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return decodeImage(bytes.data(), bytes.size(), out);
}

} // namespace tessivo

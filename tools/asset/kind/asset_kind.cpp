#include "tools/asset/kind/asset_kind.h"

#include "assets/asset_reader.h"

#include <algorithm>
#include <cstring>

namespace tessivo {
namespace {

bool startsWith(const unsigned char* bytes, std::size_t length, std::string_view magic) {
    return length >= magic.size() && std::memcmp(bytes, magic.data(), magic.size()) == 0;
}

// TGA has no magic: its header's colour-map type, image type and pixel depth must be plausible.
bool looksLikeTga(const unsigned char* b, std::size_t length) {
    if (length < 18) {
        return false;
    }
    const unsigned type = b[2];
    const unsigned depth = b[16];
    const bool typeOk = type == 1 || type == 2 || type == 3 || type == 9 || type == 10 || type == 11;
    const bool depthOk = depth == 8 || depth == 15 || depth == 16 || depth == 24 || depth == 32;
    const unsigned width = b[12] | b[13] << 8;
    const unsigned height = b[14] | b[15] << 8;
    return b[1] <= 1 && typeOk && depthOk && width > 0 && height > 0;
}

// Printable text: no control bytes other than tab, line ends, form feed and escape in the first 4 KB.
bool looksLikeText(const unsigned char* bytes, std::size_t length) {
    if (length == 0) {
        return false;
    }
    const std::size_t n = std::min<std::size_t>(length, 4096);
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char c = bytes[i];
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != 0x1b) {
            return false;
        }
        if (c == 0x7f) {
            return false;
        }
    }
    return true;
}

} // namespace

FileKind sniffFileKind(const unsigned char* b, std::size_t length) {
    if (startsWith(b, length, "\x89PNG\r\n\x1a\n")) {
        return FileKind::png;
    }
    if (startsWith(b, length, "\xff\xd8\xff")) {
        return FileKind::jpeg;
    }
    if (startsWith(b, length, "BM") && length >= 26) {
        return FileKind::bmp;
    }
    if (startsWith(b, length, "DDS ")) {
        return FileKind::dds;
    }
    if (startsWith(b, length, "II*") || startsWith(b, length, "MM\0*")) {
        return FileKind::tiff;
    }
    if (startsWith(b, length, "RIFF") && length >= 12 && std::memcmp(b + 8, "WEBP", 4) == 0) {
        return FileKind::webp;
    }
    if (startsWith(b, length, "RIFF") && length >= 12 && std::memcmp(b + 8, "WAVE", 4) == 0) {
        return FileKind::wav;
    }
    if (startsWith(b, length, "xof ") && length >= 16) {
        const std::string_view format(reinterpret_cast<const char*>(b) + 8, 4);
        if (format == "txt ") {
            return FileKind::xText;
        }
        if (format == "bin ") {
            return FileKind::xBinary;
        }
        if (format == "tzip" || format == "bzip") {
            return FileKind::xCompressed;
        }
    }
    if (looksLikeText(b, length)) {
        return FileKind::text;
    }
    if (looksLikeTga(b, length)) {
        return FileKind::tga;
    }
    return FileKind::unknown;
}

const char* fileKindName(FileKind kind) {
    switch (kind) {
    case FileKind::png: return "PNG picture";
    case FileKind::bmp: return "BMP picture";
    case FileKind::jpeg: return "JPEG picture";
    case FileKind::tga: return "TGA picture";
    case FileKind::dds: return "DDS picture";
    case FileKind::tiff: return "TIFF picture";
    case FileKind::webp: return "WebP picture";
    case FileKind::xText: return ".X text";
    case FileKind::xBinary: return ".X binary";
    case FileKind::xCompressed: return ".X compressed";
    case FileKind::wav: return "WAV sound";
    case FileKind::text: return "text";
    case FileKind::unknown: break;
    }
    return "unknown bytes";
}

bool isPictureKind(FileKind kind) {
    return kind == FileKind::png || kind == FileKind::bmp || kind == FileKind::jpeg || kind == FileKind::tga ||
           kind == FileKind::dds || kind == FileKind::tiff || kind == FileKind::webp;
}

bool isModelKind(FileKind kind) {
    return kind == FileKind::xText || kind == FileKind::xBinary || kind == FileKind::xCompressed;
}

AssetLook lookAtAsset(std::vector<unsigned char> bytes, std::string_view keyBaseName, std::string_view suffix) {
    AssetLook look;
    const FileKind rawKind = sniffFileKind(bytes.data(), bytes.size());
    std::vector<unsigned char> deciphered = bytes;
    cipherAssetBytes(keyBaseName, suffix, deciphered.data(), deciphered.size());
    const FileKind plainKind = sniffFileKind(deciphered.data(), deciphered.size());
    // The weak kinds (TGA's header, text) of random-looking bytes count less than a magic.
    const auto strong = [](FileKind k) { return k != FileKind::unknown && k != FileKind::tga; };
    if (strong(plainKind) && !strong(rawKind)) {
        look = {AssetState::enciphered, plainKind, std::move(deciphered)};
    } else if (rawKind != FileKind::unknown) {
        look = {AssetState::plain, rawKind, std::move(bytes)};
    } else if (plainKind != FileKind::unknown) {
        look = {AssetState::enciphered, plainKind, std::move(deciphered)};
    }
    return look;
}

const char* assetStateName(AssetState state) {
    switch (state) {
    case AssetState::enciphered: return "enciphered";
    case AssetState::plain: return "plain (not enciphered)";
    case AssetState::unknown: break;
    }
    return "neither plain nor enciphered under this name's key";
}

} // namespace tessivo

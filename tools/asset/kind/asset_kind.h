#pragma once
// What kind of file a block of bytes is, told from its first bytes, and whether an asset file
// holds its plain form or the enciphered one. Used by the asset and scene tools.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tessivo {

enum class FileKind {
    unknown,
    png,
    bmp,
    jpeg,
    tga, // told by its header only: weaker than the others
    dds,
    tiff,
    webp,
    xText,
    xBinary,
    xCompressed,
    wav,
    text, // printable text (Lua source, config.lua)
};

// The kind of a file from its bytes.
FileKind sniffFileKind(const unsigned char* bytes, std::size_t length);

// A short name of the kind: "PNG picture", ".X text", "WAV sound", ...
const char* fileKindName(FileKind kind);

// True for the picture kinds.
bool isPictureKind(FileKind kind);

// True for the three .X encodings.
bool isModelKind(FileKind kind);

// What an asset file on disk holds.
enum class AssetState {
    enciphered, // deciphering under its base name's key gives a known kind
    plain,      // the bytes are already a known kind: not enciphered
    unknown,    // neither: broken, or enciphered under another name or suffix
};

struct AssetLook {
    AssetState state = AssetState::unknown;
    FileKind kind = FileKind::unknown; // of the plain content when enciphered or plain
    std::vector<unsigned char> plain;  // the plain content (deciphered or as it is); empty for unknown
};

// Judges bytes of a file whose key comes from keyBaseName and suffix. When both readings look
// known (tiny or textual files), the deciphered reading wins only if the raw one is unknown.
AssetLook lookAtAsset(std::vector<unsigned char> bytes, std::string_view keyBaseName, std::string_view suffix);

// "enciphered", "plain (not enciphered)" or "neither plain nor enciphered under this name's key".
const char* assetStateName(AssetState state);

} // namespace tessivo

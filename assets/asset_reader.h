#pragma once
// The enciphered asset reader: an asset file is the RC4 ciphertext of the plain file under the key
// MD5(base name + key suffix). Files are read whole into one block and deciphered in place.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace tessivo {

// The suffix used when no setting names another one.
inline constexpr const char* defaultAssetKeySuffix = "tsv";

// Sets the process-wide key suffix (config.lua key `assetKeySuffix`). Only 3 printable ASCII
// characters are taken; anything else is ignored and false is returned.
bool setAssetKeySuffix(std::string_view suffix);

// The key suffix in force.
std::string assetKeySuffix();

// True for exactly 3 printable ASCII characters.
bool isValidAssetKeySuffix(std::string_view suffix);

// The file-name component without directory and extension, as Windows' _splitpath gives it
// ('/' and '\\' separate directories; the extension runs from the last '.' of the last component).
std::string assetBaseName(std::string_view path);

// The 16-byte RC4 key of a file: MD5 of its base name followed by the suffix.
std::array<unsigned char, 16> assetKey(std::string_view baseName, std::string_view suffix);

// XORs the RC4 keystream of key over data in place (enciphering and deciphering are the same).
// An empty or null key leaves the data unchanged.
void rc4Apply(const unsigned char* key, std::size_t keyLength, unsigned char* data, std::size_t length);

// Enciphers or deciphers (the same operation) the content of a file whose base name is baseName,
// in place, under the key assetKey(baseName, suffix).
void cipherAssetBytes(std::string_view baseName, std::string_view suffix, unsigned char* data,
                      std::size_t length);

// Frees a block from readAsset.
struct AssetFree {
    void operator()(unsigned char* block) const;
};
using AssetBlock = std::unique_ptr<unsigned char[], AssetFree>;

// Reads and deciphers the asset at path (relative to the current directory or absolute). The path
// may be written the Windows way: '\\' and '/' separate folders, a drive letter is dropped, and a
// folder or file name that does not exist in its exact letter case matches one in another case.
// The key comes from the base name as written; only when the file on disk spells it in another
// case and the written key gives no known format (looksLikeKnownAsset) is the file's own name
// tried, which is the key a file enciphered under its own name has.
// Returns the block (exactly outLength bytes of content followed by one zero byte that is not
// counted), or null with outLength 0 when the file cannot be opened, is not a regular file (a
// directory, a device) or the memory cannot be had.
// An empty file gives a non-null block of length 0. Paths of 260 bytes or more are refused.
AssetBlock readAsset(const char* path, std::size_t& outLength);

// The same with an explicit suffix (the asset tool and tests use it).
AssetBlock readAssetWithSuffix(const char* path, std::string_view suffix, std::size_t& outLength);

// The same for name taken relative to folder ("" is the current directory): the 259-byte limit
// applies to name alone, so a deep folder does not shorten what a name may hold. A name or folder
// holding a zero byte names no file.
AssetBlock readAssetInFolder(const std::string& folder, const std::string& name, std::string_view suffix,
                             std::size_t& outLength);

// True when the bytes start like a file the system reads: PNG, JPEG, BMP, DDS, GIF, TIFF, .X
// ("xof "), RIFF WAVE, or text (Lua source, text .X) in their first 4 KiB.
bool looksLikeKnownAsset(const unsigned char* bytes, std::size_t length);

// True when every byte could be text: printable ASCII, white space or a byte above 0x7f.
bool looksLikePlainText(const unsigned char* bytes, std::size_t length);

} // namespace tessivo

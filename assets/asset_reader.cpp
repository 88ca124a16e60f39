#include "assets/asset_reader.h"

#include "common/path/windows_path.h"

#include <openssl/evp.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <mutex>
#include <utility>

namespace tessivo {
namespace {

std::mutex suffixMutex;
std::string configuredSuffix = defaultAssetKeySuffix;

// Narrow paths longer than this do not fit the 260-byte buffer of the original interface.
constexpr std::size_t maxPathBytes = 259;

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

} // namespace

bool isValidAssetKeySuffix(std::string_view suffix) {
    if (suffix.size() != 3) {
        return false;
    }
    for (char c : suffix) {
        if (c < 0x20 || c > 0x7e) {
            return false;
        }
    }
    return true;
}

bool setAssetKeySuffix(std::string_view suffix) {
    if (!isValidAssetKeySuffix(suffix)) {
        return false;
    }
    std::lock_guard lock(suffixMutex);
    configuredSuffix = std::string(suffix);
    return true;
}

std::string assetKeySuffix() {
    std::lock_guard lock(suffixMutex);
    return configuredSuffix;
}

std::string assetBaseName(std::string_view path) {
    std::size_t start = path.find_last_of("/\\");
    start = (start == std::string_view::npos) ? 0 : start + 1;
    // A drive letter ("C:name") is not part of the name either.
    if (start == 0 && path.size() >= 2 && path[1] == ':') {
        start = 2;
    }
    std::string_view component = path.substr(start);
    std::size_t dot = component.find_last_of('.');
    if (dot != std::string_view::npos) {
        component = component.substr(0, dot);
    }
    return std::string(component);
}

std::array<unsigned char, 16> assetKey(std::string_view baseName, std::string_view suffix) {
    std::string hashed(baseName);
    hashed.append(suffix);
    std::array<unsigned char, 16> digest{};
    unsigned int digestLength = 0;
    EVP_Digest(hashed.data(), hashed.size(), digest.data(), &digestLength, EVP_md5(), nullptr);
    return digest;
}

void rc4Apply(const unsigned char* key, std::size_t keyLength, unsigned char* data, std::size_t length) {
    // RC4 has no keystream for an empty key; leave the data as it is rather than divide by zero.
    if (!key || keyLength == 0) {
        return;
    }
    // The permutation is kept in 32-bit cells: byte cells make the dependent loads and stores of
    // the loop slower. Indices wrap at 256 by masking.
    std::uint32_t s[256];
    for (std::uint32_t i = 0; i < 256; ++i) {
        s[i] = i;
    }
    std::uint32_t j = 0;
    for (std::uint32_t i = 0; i < 256; ++i) {
        j = (j + s[i] + key[i % keyLength]) & 255;
        std::swap(s[i], s[j]);
    }
    std::uint32_t a = 0;
    std::uint32_t b = 0;
    for (std::size_t n = 0; n < length; ++n) {
        a = (a + 1) & 255;
        const std::uint32_t sa = s[a];
        b = (b + sa) & 255;
        const std::uint32_t sb = s[b];
        s[a] = sb;
        s[b] = sa;
        data[n] ^= static_cast<unsigned char>(s[(sa + sb) & 255]);
    }
}

void cipherAssetBytes(std::string_view baseName, std::string_view suffix, unsigned char* data,
                      std::size_t length) {
    const auto key = assetKey(baseName, suffix);
    rc4Apply(key.data(), key.size(), data, length);
}

void AssetFree::operator()(unsigned char* block) const {
    std::free(block);
}

namespace {

// Reads the file at diskPath whole and deciphers it under the key of keyName's base name.
AssetBlock readAndDecipher(const std::string& diskPath, const std::string& keyName, std::string_view suffix,
                           std::size_t& outLength) {
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(diskPath.c_str(), "rb"));
    if (!file) {
        return nullptr;
    }
    // Only regular files are assets: a directory opens for reading here but reports a size of
    // LONG_MAX, which would ask the allocator for an absurd block.
    struct stat info {};
    if (fstat(fileno(file.get()), &info) != 0 || !S_ISREG(info.st_mode)) {
        return nullptr;
    }
    if (std::fseek(file.get(), 0, SEEK_END) != 0) {
        return nullptr;
    }
    const long size = std::ftell(file.get());
    if (size < 0 || std::fseek(file.get(), 0, SEEK_SET) != 0) {
        return nullptr;
    }
    // One block of the file's size, plus a terminating zero so the text can name a Lua chunk.
    AssetBlock block(static_cast<unsigned char*>(std::malloc(static_cast<std::size_t>(size) + 1)));
    if (!block) {
        return nullptr;
    }
    const std::size_t got = std::fread(block.get(), 1, static_cast<std::size_t>(size), file.get());
    block[got] = 0;
    cipherAssetBytes(assetBaseName(keyName), suffix, block.get(), got);
    outLength = got;
    return block;
}

} // namespace

AssetBlock readAssetInFolder(const std::string& folder, const std::string& name, std::string_view suffix,
                             std::size_t& outLength) {
    outLength = 0;
    // A zero byte ends the name for the file system but not for us: such a name names no file.
    if (name.empty() || name.size() > maxPathBytes || name.find('\0') != std::string::npos ||
        folder.find('\0') != std::string::npos) {
        return nullptr;
    }
    // Scenes come from Windows: '\\' separates folders and letter case does not matter. The key is
    // the base name as written, as a Windows reader would have taken it.
    const std::string resolvedFolder = folder.empty() ? folder : resolveWindowsPath("", folder);
    const std::string diskPath = resolveWindowsPath(resolvedFolder, name);
    AssetBlock block = readAndDecipher(diskPath, name, suffix, outLength);
    const std::string diskBase = assetBaseName(diskPath);
    if (!block || diskBase == assetBaseName(name) || looksLikeKnownAsset(block.get(), outLength)) {
        return block;
    }
    // The file spells its name in another case ("Panels.jpg" named as "PANELS.JPG"). Enciphered
    // under its own name, it only reads under that key; keep whichever gives a known format.
    cipherAssetBytes(assetBaseName(name), suffix, block.get(), outLength); // the file's bytes again
    cipherAssetBytes(diskBase, suffix, block.get(), outLength);
    if (looksLikeKnownAsset(block.get(), outLength)) {
        return block;
    }
    cipherAssetBytes(diskBase, suffix, block.get(), outLength);
    cipherAssetBytes(assetBaseName(name), suffix, block.get(), outLength);
    return block;
}

AssetBlock readAssetWithSuffix(const char* path, std::string_view suffix, std::size_t& outLength) {
    outLength = 0;
    if (!path) {
        return nullptr;
    }
    return readAssetInFolder("", path, suffix, outLength);
}

AssetBlock readAsset(const char* path, std::size_t& outLength) {
    return readAssetWithSuffix(path, assetKeySuffix(), outLength);
}

bool looksLikeKnownAsset(const unsigned char* bytes, std::size_t length) {
    const std::string_view head(reinterpret_cast<const char*>(bytes), std::min<std::size_t>(length, 16));
    for (std::string_view magic : {std::string_view("\x89PNG"), std::string_view("\xff\xd8\xff"),
                                   std::string_view("BM"), std::string_view("DDS "), std::string_view("xof "),
                                   std::string_view("RIFF"), std::string_view("GIF8"), std::string_view("II*"),
                                   std::string_view("MM\0*")}) {
        if (head.substr(0, magic.size()) == magic) {
            return true;
        }
    }
    return length > 0 && looksLikePlainText(bytes, std::min<std::size_t>(length, 4096));
}

bool looksLikePlainText(const unsigned char* bytes, std::size_t length) {
    if (length == 0) {
        return false;
    }
    for (std::size_t i = 0; i < length; ++i) {
        const unsigned char c = bytes[i];
        // Text is printable ASCII, white space and the bytes of UTF-8 (or an ANSI code page).
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f') {
            return false;
        }
        if (c == 0x7f) {
            return false;
        }
    }
    return true;
}

} // namespace tessivo

/*
 * Enciphers a private copy of the plain bytes and writes it in one go, so the caller's view stays
 * unchanged.
 */
#include "tests/support/asset_files.h"

#include "assets/asset_reader.h"

#include <fstream>
#include <string>

namespace tessivo::test {

bool writeEncipheredAsset(const std::filesystem::path& path, std::string_view plain,
                          std::string_view keyBaseName, std::string_view suffix) {
    std::string bytes(plain);
    const std::string baseName =
        keyBaseName.empty() ? assetBaseName(path.string()) : std::string(keyBaseName);
    cipherAssetBytes(baseName, suffix.empty() ? assetKeySuffix() : std::string(suffix),
                     reinterpret_cast<unsigned char*>(bytes.data()), bytes.size());
    // Folder errors are dropped here because the write below then fails and is reported.
    std::error_code ignored;
    if (path.has_parent_path()) {
        std::filesystem::create_directories(path.parent_path(), ignored);
    }
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so a late write error still reaches the returned state.
    out.close();
    return static_cast<bool>(out);
}

} // namespace tessivo::test

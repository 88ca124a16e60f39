#include "tests/fuzz/targets/fuzz_support.h"

#include "assets/asset_reader.h"
#include "tests/fuzz/targets/fuzz_targets.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <vector>

#include <unistd.h>

namespace tessivo::fuzz {

void fuzzCheck(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "fuzz check failed: %s\n", what);
        std::abort();
    }
}

const std::string& fuzzTempDir() {
    static const std::string dir = [] {
        const std::filesystem::path path =
            std::filesystem::temp_directory_path() / ("tessivo-fuzz-" + std::to_string(getpid()));
        std::filesystem::create_directories(path);
        return path.string();
    }();
    static const bool removedAtExit = [] {
        // Runs after the folder above exists; a crash leaves the folder for a look at its files.
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(fuzzTempDir(), ignored);
        });
        return true;
    }();
    (void)removedAtExit;
    return dir;
}

std::string writePlainFile(const char* fileName, const std::uint8_t* data, std::size_t size) {
    const std::string path = fuzzTempDir() + "/" + fileName;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        return "";
    }
    const bool written = size == 0 || std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && written ? path : "";
}

std::string writeEncipheredAsset(const char* fileName, const std::uint8_t* data, std::size_t size) {
    std::vector<unsigned char> bytes(data, data + size);
    cipherAssetBytes(assetBaseName(fileName), assetKeySuffix(), bytes.data(), bytes.size());
    return writePlainFile(fileName, bytes.data(), bytes.size());
}

} // namespace tessivo::fuzz

/*
 * Reports broken properties and puts inputs on disk for targets whose tested code takes a path.
 * Both writers join the file name to the one folder of the process and signal failure by an empty
 * path, which callers must test before using it.
 */
#include "tests/fuzz/targets/fuzz_support.h"

#include "tests/fuzz/targets/fuzz_targets.h"
#include "tests/support/asset_files.h"
#include "tests/support/temp_folder.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace tessivo::fuzz {

void fuzzCheck(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "fuzz check failed: %s\n", what);
        // abort runs no static destructors, which is why the temporary folder outlives a failed
        // check.
        std::abort();
    }
}

const std::string& fuzzTempDir() {
    // Removed when the process exits normally; a crash leaves it for a look at its files.
    static const test::TempFolder folder;
    static const std::string dir = folder.path().string();
    return dir;
}

std::string writePlainFile(const char* fileName, const std::uint8_t* data, std::size_t size) {
    const std::string path = fuzzTempDir() + "/" + fileName;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        return "";
    }
    const bool written = size == 0 || std::fwrite(data, 1, size, file) == size;
    // fclose comes first so that the file is closed even after a short write; it also reports
    // buffered bytes that could not be flushed.
    return std::fclose(file) == 0 && written ? path : "";
}

std::string writeEncipheredAsset(const char* fileName, const std::uint8_t* data, std::size_t size) {
    const std::string path = fuzzTempDir() + "/" + fileName;
    const std::string_view plain(reinterpret_cast<const char*>(data), size);
    return test::writeEncipheredAsset(path, plain) ? path : "";
}

} // namespace tessivo::fuzz

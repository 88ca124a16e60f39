/*
 * Writes and reads whole files in binary mode, so test content comes back byte for byte. An empty
 * file reads as an empty string, distinct from the marker for an unreadable one.
 */
#include "tests/assets/asset_test_files.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace tessivo::test {

void writeBytes(const std::string& path, std::string_view bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return "<missing>";
    }
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace tessivo::test

#pragma once
// Plain files for the asset tests; the temporary folder and the enciphered-asset writer are the
// shared ones of tests/support.
#include "tests/support/asset_files.h"
#include "tests/support/temp_folder.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace tessivo::test {

// Writes bytes to path as they are, making parent folders.
void writeBytes(const std::string& path, std::string_view bytes);

// The whole content of path, or "<missing>" when it cannot be read.
std::string readBytes(const std::string& path);

} // namespace tessivo::test

#pragma once
// The tests' and benchmarks' one writer of enciphered assets, the files the asset reader reads.
#include <filesystem>
#include <string_view>

namespace tessivo::test {

// Writes plain to path enciphered under the key of keyBaseName (path's own base name when empty)
// and suffix (the suffix in force when empty), making the parent folders. Returns false when the
// file cannot be written.
bool writeEncipheredAsset(const std::filesystem::path& path, std::string_view plain,
                          std::string_view keyBaseName = {}, std::string_view suffix = {});

} // namespace tessivo::test

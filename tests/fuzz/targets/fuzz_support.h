#pragma once
// Helpers the fuzz targets share: a private temporary folder and enciphered asset files in it.
#include <cstddef>
#include <cstdint>
#include <string>

namespace tessivo::fuzz {

// A folder of this process under the system's temporary folder, made on first use and removed
// when the process exits normally.
const std::string& fuzzTempDir();

// Writes bytes to fuzzTempDir()/fileName enciphered under the file's own asset key, so that
// readAsset gives the bytes back. Returns the path, or "" when the file cannot be written.
std::string writeEncipheredAsset(const char* fileName, const std::uint8_t* data, std::size_t size);

// Writes bytes to fuzzTempDir()/fileName as they are. Returns the path, or "" on failure.
std::string writePlainFile(const char* fileName, const std::uint8_t* data, std::size_t size);

} // namespace tessivo::fuzz

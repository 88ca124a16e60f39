#pragma once
// The MSZIP layer of compressed .X files ("tzip" and "bzip"): a 32-bit total size, then blocks of
// (uncompressed size, compressed size, "CK", raw deflate data), each block inflated with the
// previous block's output as its dictionary.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tessivo::xfile {

// Largest uncompressed file accepted, and the largest ratio of uncompressed to compressed bytes.
inline constexpr std::uint64_t maxInflatedFileSize = 256ull * 1024 * 1024;
inline constexpr std::uint64_t maxInflateRatio = 1024;

// Inflates the bytes that follow the 16-byte file header. On success out holds the uncompressed
// body (without the header, whose 16 bytes the stored total counts) and true is returned; otherwise
// false with a one-line reason in error. The caller owns out.
bool inflateMsZip(const std::uint8_t* data, std::size_t length, std::vector<std::uint8_t>& out,
                  std::string& error);

} // namespace tessivo::xfile

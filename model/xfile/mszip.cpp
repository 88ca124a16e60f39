/*
 * Unpacks a compressed body: the claimed total is read and checked first, then the blocks are
 * inflated one after another straight onto the end of out. One z_stream, owned by RawInflater,
 * serves the whole run; it is reset for each block and primed with the tail of out, so blocks have
 * to be taken in file order. On failure out may still hold the blocks inflated so far.
 */
#include "model/xfile/mszip.h"

#include <zlib.h>

#include <algorithm>

namespace tessivo::xfile {
namespace {

constexpr std::size_t headerSize = 16;
constexpr std::size_t dictionarySize = 32 * 1024;

std::uint32_t readLe16(const std::uint8_t* p) {
    return p[0] | (p[1] << 8);
}
std::uint32_t readLe32(const std::uint8_t* p) {
    // The bytes are widened before shifting: a byte of 0x80 or more shifted by 24 as a plain int
    // would reach the sign bit.
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
           (std::uint32_t(p[3]) << 24);
}

// Owns one raw-inflate stream so that every exit path ends it.
struct RawInflater {
    z_stream stream{};
    bool ready = false;
    // Negative window bits make zlib expect bare deflate data, without a zlib header or checksum,
    // and a 32 KB window (2 to the 15th).
    RawInflater() { ready = inflateInit2(&stream, -15) == Z_OK; }
    ~RawInflater() {
        if (ready) {
            inflateEnd(&stream);
        }
    }
    // A copy would end the same zlib state a second time.
    RawInflater(const RawInflater&) = delete;
    RawInflater& operator=(const RawInflater&) = delete;
};

} // namespace

bool inflateMsZip(const std::uint8_t* data, std::size_t length, std::vector<std::uint8_t>& out,
                  std::string& error) {
    out.clear();
    if (length < 4) {
        error = "compressed file ends before its uncompressed size";
        return false;
    }
    const std::uint64_t total = readLe32(data);
    if (total < headerSize) {
        error =
            "compressed file claims " + std::to_string(total) + " uncompressed bytes, less than its header";
        return false;
    }
    // Tested before anything is reserved, so a false claim costs no memory. 100 input bytes may
    // claim at most 102,400.
    if (total > maxInflatedFileSize || total > maxInflateRatio * length) {
        error = "compressed file claims " + std::to_string(total) + " uncompressed bytes from " +
                std::to_string(length) + " bytes";
        return false;
    }
    const std::size_t bodySize = static_cast<std::size_t>(total - headerSize);
    out.reserve(bodySize);

    RawInflater inflater;
    if (!inflater.ready) {
        error = "zlib could not start a raw inflate";
        return false;
    }
    std::size_t pos = 4;
    int block = 0;
    while (out.size() < bodySize) {
        // pos never passes length, so the subtraction cannot wrap. Six bytes are the two sizes and
        // the signature.
        if (length - pos < 6) {
            error = "compressed block " + std::to_string(block) + " is cut off";
            return false;
        }
        const std::size_t plainSize = readLe16(data + pos);
        const std::size_t packedSize = readLe16(data + pos + 2); // counts the "CK" signature
        pos += 4;
        if (packedSize < 2 || packedSize > length - pos) {
            error = "compressed block " + std::to_string(block) + " claims " + std::to_string(packedSize) +
                    " bytes, " + std::to_string(length - pos) + " remain";
            return false;
        }
        if (data[pos] != 'C' || data[pos + 1] != 'K') {
            error = "compressed block " + std::to_string(block) + " lacks its CK signature";
            return false;
        }
        // Keeps out within the bodySize reserved above, so the resize below never reallocates.
        if (plainSize > bodySize - out.size()) {
            error = "compressed block " + std::to_string(block) + " inflates beyond the claimed size";
            return false;
        }

        z_stream& s = inflater.stream;
        if (inflateReset(&s) != Z_OK) {
            error = "zlib could not reset the raw inflate";
            return false;
        }
        // Must follow the reset, which discards the old window. With 40,000 bytes out, the
        // dictionary is the last 32,768, from offset 7,232.
        if (!out.empty()) {
            const std::size_t dictLength = std::min(out.size(), dictionarySize);
            if (inflateSetDictionary(&s, out.data() + out.size() - dictLength,
                                     static_cast<uInt>(dictLength)) != Z_OK) {
                error = "zlib refused the dictionary of block " + std::to_string(block);
                return false;
            }
        }
        const std::size_t start = out.size();
        out.resize(start + plainSize);
        s.next_in = const_cast<Bytef*>(data + pos + 2);
        s.avail_in = static_cast<uInt>(packedSize - 2);
        s.next_out = out.data() + start;
        s.avail_out = static_cast<uInt>(plainSize);
        const int result = inflate(&s, Z_FINISH);
        // A full output is what counts: zlib may report Z_OK or Z_BUF_ERROR when the space runs
        // out before it has seen the end mark.
        const bool complete =
            s.avail_out == 0 && (result == Z_STREAM_END || result == Z_OK || result == Z_BUF_ERROR);
        if (!complete) {
            error = "compressed block " + std::to_string(block) + " does not inflate to its " +
                    std::to_string(plainSize) + " bytes";
            return false;
        }
        pos += packedSize;
        ++block;
        // An empty block at the very end stops the loop, and the size test below then reports the
        // shortfall; elsewhere an empty block is passed over.
        if (plainSize == 0 && pos == length) {
            break;
        }
    }
    if (out.size() != bodySize) {
        error = "compressed data ends after " + std::to_string(out.size() + headerSize) + " of " +
                std::to_string(total) + " bytes";
        return false;
    }
    return true;
}

} // namespace tessivo::xfile

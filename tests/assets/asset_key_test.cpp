/*
 * Checks the parts that asset deciphering is built from: the MD5 key made from base name and
 * suffix, the RC4 stream, and the rule that cuts a base name out of a path. Published answers
 * anchor the first two, so an error in the code cannot hide behind its own output.
 */
#include "assets/asset_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tessivo {
namespace {

std::string hex(const unsigned char* bytes, std::size_t n) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < n; ++i) {
        // High half of the byte first, to match the way the published digests are printed.
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

TEST(AssetKey, Md5KnownAnswersFromRfc1321) {
    // RFC 1321 appendix A.5: MD5("abc") and MD5("message digest"); split into base name + suffix.
    auto abc = assetKey("", "abc");
    EXPECT_EQ(hex(abc.data(), 16), "900150983cd24fb0d6963f7d28e17f72");
    auto md = assetKey("message dig", "est");
    EXPECT_EQ(hex(md.data(), 16), "f96b697d7cb7938d525a2f31aaf161d0");
}

TEST(AssetKey, Rc4KnownAnswerFromRfc6229) {
    // RFC 6229, 40-bit key 0x0102030405: keystream bytes 0..15.
    const unsigned char key[] = {1, 2, 3, 4, 5};
    // RC4 combines its keystream with the data by XOR, so applying it to zeros leaves the bare
    // keystream.
    std::vector<unsigned char> zeros(16, 0);
    rc4Apply(key, sizeof key, zeros.data(), zeros.size());
    EXPECT_EQ(hex(zeros.data(), 16), "b2396305f03dc027ccc3524a0a1118a8");
}

TEST(AssetKey, BaseNameFollowsSplitpath) {
    struct Case {
        const char* path;
        const char* base;
    } cases[] = {
        {"ar.dat", "ar"},         {"dir/sub/Model.X", "Model"}, {"a.b.x", "a.b"},
        {"noext", "noext"},       {"dir.d/noext", "noext"},     {"tiny\\Tiny_skin.dds", "Tiny_skin"},
        {"C:marker.png", "marker"}, {"/abs/path/x.", "x"},
    };
    // Slash, backslash and a drive colon all end the folder part, and the last dot after that
    // starts the extension. So "dir.d/noext" keeps its whole name and "a.b.x" gives "a.b".
    for (const auto& c : cases) {
        EXPECT_EQ(assetBaseName(c.path), c.base) << c.path;
    }
}

} // namespace
} // namespace tessivo

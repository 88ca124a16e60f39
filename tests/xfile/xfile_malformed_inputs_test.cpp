// Small malformed inputs written here: each is refused with xErrorFail and a one-line reason, without
// allocating what it claims. Plus truncations and byte flips of real files, which must never break
// the records' index promises.
#include "xfile_test_support.h"
#include "tests/support/test_models.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <random>

namespace tessivo::xfile {
namespace {

using testing::expectConsistentRecords;
using testing::parseText;
using testing::readModelFile;

// Sixteen header bytes followed by a newline, after which the body is plain text. Cases that
// damage the header itself can't use this and spell out their own.
const std::string textHeader = "xof 0303txt 0032\n";
// Vertex count and four positions, closed by the second semicolon, so a case carries on directly
// with its face count. Valid vertex indices are 0 to 3, which makes an index of 4 the first one
// out of range.
const std::string quad = "4; 0;0;0;, 1;0;0;, 0;1;0;, 1;1;0;; ";

// --- binary and compressed builders ---

struct BinaryWriter {
    // Grows by appending only. Cases that need a fault in the middle overwrite bytes by index in
    // the finished vector.
    std::vector<std::uint8_t> bytes;
    // Low byte first, whatever the host's byte order: word(1000) appends E8 03.
    void word(std::uint16_t v) { bytes.insert(bytes.end(), {std::uint8_t(v), std::uint8_t(v >> 8)}); }
    void dword(std::uint32_t v) {
        // The shift runs 0, 8, 16, 24, so the lowest byte goes out first, and the cast drops the
        // bits above each byte.
        for (int i = 0; i < 4; ++i) {
            bytes.push_back(std::uint8_t(v >> (8 * i)));
        }
    }
    // Token 1, the length as a dword, then the characters with no terminator. The length is always
    // the true one, so a case with a false length has to write its token by hand.
    void name(const std::string& text) {
        word(1);
        dword(static_cast<std::uint32_t>(text.size()));
        bytes.insert(bytes.end(), text.begin(), text.end());
    }
    // Token 6, a count and that many dwords. One list may span several fields of the object, as
    // the face data of the triangle below does.
    void integers(const std::vector<std::uint32_t>& values) {
        word(6);
        dword(static_cast<std::uint32_t>(values.size()));
        for (std::uint32_t v : values) {
            dword(v);
        }
    }
    // Token 7, laid out like the integer list but holding the bit pattern of each float.
    void floats(const std::vector<float>& values) {
        word(7);
        dword(static_cast<std::uint32_t>(values.size()));
        for (float v : values) {
            std::uint32_t bits;
            // Copies the bits unchanged, where a cast to an integer would convert the value: 1.0f
            // has to go out as 3F800000, not as 1.
            std::memcpy(&bits, &v, 4);
            dword(bits);
        }
    }
    // Tokens 10 and 11 are the braces of the binary encoding. They carry no data, and the caller
    // has to pair them.
    void open() { word(10); }
    void close() { word(11); }
};

// The header goes in exactly as given, with nothing after it, so the caller must pass all 16
// characters. A newline as in the text form would be taken as the first byte of the body.
std::vector<std::uint8_t> withHeader(const std::string& header, const std::vector<std::uint8_t>& body) {
    std::vector<std::uint8_t> file;
    for (char c : header) {
        file.push_back(static_cast<std::uint8_t>(c));
    }
    for (std::uint8_t b : body) {
        file.push_back(b);
    }
    return file;
}

// A frame with a one-triangle mesh, in the binary encoding.
std::vector<std::uint8_t> binaryTriangleBody() {
    // The calls below add up to 126 bytes, all in valid order. The compressed cases further down
    // rely on that small size when they patch a single byte of the total.
    BinaryWriter w;
    w.name("Frame");
    w.name("Root");
    w.open();
    w.name("Mesh");
    w.name("Tri");
    w.open();
    // The vertex count stands in a list of its own because the positions after it are floats and
    // need a different token.
    w.integers({3});
    w.floats({0, 0, 0, 1, 0, 0, 0, 1, 0});
    // One face, three corners, then the vertex indices 0, 1 and 2.
    w.integers({1, 3, 0, 1, 2});
    w.close();
    w.close();
    return w.bytes;
}

// MSZIP-compresses body in blocks of blockSize, each block deflated with the previous one as dictionary.
std::vector<std::uint8_t> compress(const std::vector<std::uint8_t>& body, std::size_t blockSize) {
    BinaryWriter w;
    // The total comes first and counts the 16 header bytes as well: a body of 126 bytes gives 142.
    // Each block then takes 2 bytes of plain size, 2 of packed size, the letters CK and the
    // deflate data, so in the first block these start at offsets 4, 6, 8 and 10.
    w.dword(static_cast<std::uint32_t>(body.size() + 16));
    for (std::size_t start = 0; start < body.size(); start += blockSize) {
        // The last block takes what is left. blockSize must not be 0, or the loop never advances,
        // and must fit the 16-bit size field written below.
        const std::size_t size = std::min(blockSize, body.size() - start);
        z_stream s{};
        // A negative window of 15 bits asks zlib for raw deflate with a 32 KB window and no zlib
        // header or checksum. EXPECT is used because the ASSERT macros return without a value,
        // which a function returning a vector can't do.
        EXPECT_EQ(deflateInit2(&s, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY), Z_OK);
        if (start > 0) {
            // The dictionary is all the plain data so far, up to the 32 KB window, and so may
            // reach back over several blocks: with blocks of 1000 bytes, the one starting at 2000
            // gets 2000 bytes.
            const std::size_t dict = std::min<std::size_t>(start, 32768);
            deflateSetDictionary(&s, body.data() + start - dict, static_cast<uInt>(dict));
        }
        // Room for the worst case, so that one deflate call with Z_FINISH can complete the stream.
        // With a smaller buffer it would stop early and not return Z_STREAM_END.
        std::vector<std::uint8_t> packed(deflateBound(&s, size) + 16);
        s.next_in = const_cast<Bytef*>(body.data() + start);
        s.avail_in = static_cast<uInt>(size);
        s.next_out = packed.data();
        s.avail_out = static_cast<uInt>(packed.size());
        EXPECT_EQ(deflate(&s, Z_FINISH), Z_STREAM_END);
        // Cuts the buffer to what deflate wrote, since the packed size is taken from the vector's
        // length below.
        packed.resize(s.total_out);
        deflateEnd(&s);
        w.word(static_cast<std::uint16_t>(size));
        // The packed size includes the two letters CK that follow it, hence the 2 added.
        w.word(static_cast<std::uint16_t>(packed.size() + 2));
        w.bytes.push_back('C');
        w.bytes.push_back('K');
        w.bytes.insert(w.bytes.end(), packed.begin(), packed.end());
    }
    return w.bytes;
}

// Takes the same argument order as parseText. An empty vector arrives as size 0 with a data
// pointer that may be null, which the case of the empty file exercises.
std::int32_t parseBytes(const std::vector<std::uint8_t>& bytes, XScene& scene, std::string& error) {
    return parseXFile(bytes.data(), bytes.size(), scene, &error);
}

// --- refused inputs ---

struct MalformedInput {
    // Shown when a case fails and also turned into the test's name, so labels must still differ
    // once spaces and punctuation have become underscores.
    std::string label;
    std::vector<std::uint8_t> bytes;
    std::string reason; // a part of the expected reason
};

// GoogleTest finds this overload through the namespace of the type and prints the label with a
// failure. Without it the raw bytes of the struct would be dumped.
void PrintTo(const MalformedInput& input, std::ostream* os) {
    *os << input.label;
}

// Adds no header, for the cases in which the header is what is wrong.
std::vector<std::uint8_t> bytesOf(const std::string& file) {
    return std::vector<std::uint8_t>(file.begin(), file.end());
}

std::vector<std::uint8_t> text(const std::string& body) {
    const std::string file = textHeader + body;
    return std::vector<std::uint8_t>(file.begin(), file.end());
}

// Opens depth frames, each inside the one before, and closes them all at the end, so the braces
// balance and depth is the only thing that can be refused. nested(2) gives F0 holding F1.
std::string nested(int depth) {
    std::string s;
    for (int i = 0; i < depth; ++i) {
        s += "Frame F" + std::to_string(i) + " {\n";
    }
    return s + std::string(depth, '}');
}

// A chain of frames each referencing the previous one twice: 2^30 copies if expanded.
std::string doublingReferences() {
    // Expanded, F1 is 3 frames, F2 is 7 and F3 is 15: each is twice the one before plus itself.
    // The text stays at 31 short lines, so its size gives no hint of the result.
    std::string s = "Frame F0 { }\n";
    for (int i = 1; i <= 30; ++i) {
        s += "Frame F" + std::to_string(i) + " { {F" + std::to_string(i - 1) + "} {F" +
             std::to_string(i - 1) + "} }\n";
    }
    return s;
}

// Many references to the last of many frames: each look-up walks every frame before it.
std::string slowReferences() {
    // 20000 look-ups over 3000 frames come to 60 million visits, while the copies made are just
    // 20000 empty frames. That is why the expected reason speaks of time and not of expansion.
    std::string s;
    for (int i = 0; i < 3000; ++i) {
        s += "Frame F" + std::to_string(i) + " { }\n";
    }
    s += "Frame R {";
    for (int i = 0; i < 20000; ++i) {
        s += " {F2999}";
    }
    return s + " }";
}

// One material with a 60 KB texture name, referenced 2000 times: 120 MB of copies from 80 KB.
std::string repeatedLongMaterial() {
    // The mesh has one face, and its material list claims 2000 materials and really holds 2000
    // references, so the counts agree and the size of the copies is left as the fault.
    std::string s =
        "Material Big { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; TextureFilename { \"" + std::string(60000, 't') +
        "\"; } }\nMesh M { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; MeshMaterialList { 2000; 1; 0;;";
    for (int i = 0; i < 2000; ++i) {
        s += " {Big}";
    }
    return s + " } }";
}

std::vector<MalformedInput> malformedInputs() {
    // The reason ties each refusal to its own fault, so a case refused for something else fails
    // the test. The count 4000000000 still fits 32 unsigned bits, so it reads as a valid number
    // and has to be refused for what it claims.
    std::vector<MalformedInput> inputs = {
        {"empty file", {}, "shorter than the .X header"},
        {"cut header", bytesOf("xof 0"), "shorter than the .X header"},
        {"wrong signature", bytesOf("xyz 0303txt 0032\n"), "signature"},
        {"unknown format", bytesOf("xof 0303abc 0032\n"), "unknown .X format"},
        {"unknown float size", bytesOf("xof 0303txt 0016\n"), "unknown float size"},
        {"huge vertex count in a short file", text("Frame R { Mesh M { 4000000000; 0;0;0;, 1;1;1;; } }"),
         "claims 4000000000"},
        {"huge face count", text("Mesh M { 3; 0;0;0;, 1;0;0;, 0;1;0;; 99999999; 3;0,1,2;; }"),
         "claims 99999999"},
        {"huge corner count", text("Mesh M { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 4000000000;0,1,2;; }"),
         "claims 4000000000"},
        {"face of two corners", text("Mesh M { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 2;0,1;; }"), "has 2 corners"},
        {"negative count", text("Mesh M { -3; 0;0;0;; }"), "expected an unsigned integer"},
        {"float where a count stands", text("Mesh M { 3.5; 0;0;0;; }"), "expected an unsigned integer"},
        {"name where a number stands", text("Mesh M { 3; 0;zero;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; }"),
         "expected a number"},
        {"number beyond float range",
         text("Frame R { FrameTransformMatrix { 1e300,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;; } }"), "out of range"},
        {"texture coordinates for fewer vertices",
         text("Mesh M { " + quad + "1; 3;0,1,2;; MeshTextureCoords { 2; 0;0;, 1;1;; } }"),
         "2 coordinates for 4"},
        {"normal faces fewer than faces",
         text("Mesh M { " + quad + "2; 3;0,1,2;, 3;1,3,2;; MeshNormals { 1; 0;0;1;; 1; 3;0,0,0;; } }"),
         "MeshNormals has 1 faces"},
        {"normal face with other corners",
         text("Mesh M { " + quad + "1; 3;0,1,2;; MeshNormals { 1; 0;0;1;; 1; 4;0,0,0,0;; } }"),
         "corner count"},
        {"vertex colour index out of range",
         text("Mesh M { " + quad + "1; 3;0,1,2;; MeshVertexColors { 1; 4; 1;1;1;1;;; } }"),
         "vertex colour for vertex 4"},
        {"material reference to nothing",
         text("Mesh M { " + quad + "1; 3;0,1,2;; MeshMaterialList { 1; 1; 0;; { Nowhere } } }"), "'Nowhere'"},
        {"frame reference to nothing", text("Frame R { { Later } }\nFrame Later { }"), "'Later'"},
        {"doubling references", text(doublingReferences()), "expand beyond"},
        {"references to the last of many frames", text(slowReferences()), "take too long"},
        {"many references to a material with a long name", text(repeatedLongMaterial()),
         "'Big' expand beyond"},
        {"skin header value beyond a WORD",
         text("Mesh M { " + quad + "1; 3;0,1,2;; XSkinMeshHeader { 1; 1; 70000; } }"), "does not fit a WORD"},
        {"rotation key of three values",
         text("AnimationSet S { Animation { { R } AnimationKey { 0; 1; 0; 3; 1,0,0;;; } } }"),
         "key of 3 values"},
        {"unknown key type",
         text("AnimationSet S { Animation { { R } AnimationKey { 7; 1; 0; 3; 1,0,0;;; } } }"),
         "unknown type 7"},
        {"huge key count",
         text("AnimationSet S { Animation { AnimationKey { 2; 4000000000; 0; 3; 1,0,0;;; } } }"),
         "claims 4000000000"},
        {"frames nested too deep", text(nested(200)), "nested deeper"},
        {"unknown objects nested too deep",
         text("Unknown { " + std::string(300, '{') + std::string(300, '}') + " }"), "nested deeper"},
        {"unterminated string", text("Mesh M { " + quad + "1; 3;0,1,2;; SkinWeights { \"Root; 1; 0; 1; } }"),
         "unterminated string"},
        {"unterminated GUID", text("template T { <1234-5678"), "unterminated GUID"},
        {"name beyond the length bound", text("Frame " + std::string(70000, 'n') + " { }"),
         "name longer than"},
        {"unclosed frame", text("Frame R { FrameTransformMatrix { 1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;; }"),
         "expected a child object or '}'"},
        {"stray number at the top level", text("12;"), "expected a data object"},
    };

    // Binary: a list that claims more than the file holds, a name longer than the file, an unknown token.
    {
        BinaryWriter w;
        w.name("Mesh");
        w.open();
        // Written by hand because integers() would put the true count. At 4 bytes each, 1000
        // integers give the 4000 bytes named in the reason.
        w.word(6);
        w.dword(1000); // 1000 integers claimed, 8 bytes follow
        w.dword(3);
        w.dword(0);
        inputs.push_back(
            {"binary list cut short", withHeader("xof 0303bin 0032", w.bytes), "list needs 4000 bytes"});
    }
    {
        BinaryWriter w;
        // The file ends right after the length, so none of the claimed characters exist.
        w.word(1);
        w.dword(0x7fffffff);
        inputs.push_back(
            {"binary name longer than the file", withHeader("xof 0303bin 0032", w.bytes), "name of"});
    }
    {
        BinaryWriter w;
        w.name("Frame");
        w.open();
        // Placed inside an open frame, where a child object or the closing brace could stand.
        w.word(99);
        inputs.push_back(
            {"unknown binary token", withHeader("xof 0303bin 0032", w.bytes), "unknown binary token 99"});
    }
    {
        BinaryWriter w;
        w.name("Frame");
        w.name("Root");
        w.open();
        w.name("FrameTransformMatrix");
        w.open();
        // The list itself is well formed with its six values. The fault shows when the matrix
        // needs a seventh of its sixteen numbers and meets the closing brace.
        w.floats({1, 0, 0, 0, 0, 1});
        w.close();
        w.close();
        inputs.push_back({"binary matrix of six floats", withHeader("xof 0303bin 0032", w.bytes),
                          "FrameTransformMatrix: expected a number"});
    }
    // Compressed: the claimed size, the block framing and the deflate data are all checked.
    const std::vector<std::uint8_t> body = binaryTriangleBody();
    {
        std::vector<std::uint8_t> packed = compress(body, 32768);
        // The total is stored low byte first, so these four bytes read as 0x0FFFFFFF, or
        // 268435455.
        packed[0] = 0xff;
        packed[1] = 0xff;
        packed[2] = 0xff;
        packed[3] = 0x0f; // 256 MB claimed from ~100 bytes
        inputs.push_back({"compressed size beyond the ratio", withHeader("xof 0303bzip0032", packed),
                          "uncompressed bytes from"});
    }
    {
        std::vector<std::uint8_t> packed = compress(body, 32768);
        // Offset 8 is the C of the first block: 4 bytes of total and two 2-byte sizes come before
        // it.
        packed[8] = 'X';
        inputs.push_back(
            {"compressed block without CK", withHeader("xof 0303bzip0032", packed), "CK signature"});
    }
    {
        std::vector<std::uint8_t> packed = compress(body, 32768);
        // Starts after CK at offset 10, so the total, both sizes and the signature stay right and
        // the deflate data is the first thing to fail.
        for (std::size_t i = 10; i < packed.size(); ++i) {
            packed[i] ^= 0x5a;
        }
        inputs.push_back(
            {"compressed block of garbage", withHeader("xof 0303bzip0032", packed), "does not inflate"});
    }
    {
        std::vector<std::uint8_t> packed = compress(body, 32768);
        // The packed size is stored low byte first, so FF 7F reads as 0x7FFF, the 32767 in the
        // reason.
        packed[6] = 0xff; // compressed size beyond the file
        packed[7] = 0x7f;
        inputs.push_back({"compressed block longer than the file", withHeader("xof 0303bzip0032", packed),
                          "claims 32767 bytes"});
    }
    {
        std::vector<std::uint8_t> packed = compress(body, 32768);
        // The total is 126 + 16 = 142 and becomes 182, which still fits the low byte. The single
        // block delivers its 126 bytes, and 40 are still owed when the input ends.
        packed[0] = static_cast<std::uint8_t>(packed[0] + 40); // total larger than the blocks give
        inputs.push_back({"compressed total larger than its blocks", withHeader("xof 0303bzip0032", packed),
                          "is cut off"});
    }
    {
        std::vector<std::uint8_t> packed = compress(body, 32768);
        // 142 becomes 138. Less the 16 header bytes that leaves 122, and the block announces 126.
        packed[0] = static_cast<std::uint8_t>(packed[0] - 4); // block larger than the total left
        inputs.push_back({"compressed block beyond the total", withHeader("xof 0303bzip0032", packed),
                          "beyond the claimed size"});
    }
    return inputs;
}

class MalformedInputs : public ::testing::TestWithParam<MalformedInput> {};

TEST_P(MalformedInputs, AreRefusedWithAReason) {
    // Starts empty, so the last check shows that a refused input leaves no records behind, even
    // when the fault comes late in the file.
    XScene scene;
    std::string error;
    EXPECT_EQ(parseBytes(GetParam().bytes, scene, error), xErrorFail);
    // No reason in the table is empty, so a parser that fails without setting the error doesn't
    // pass here.
    EXPECT_NE(error.find(GetParam().reason), std::string::npos) << "reason: " << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    EXPECT_TRUE(scene.rootFrames.empty() && scene.topLevelMeshes.empty() && scene.animationSets.empty());
}

INSTANTIATE_TEST_SUITE_P(Written, MalformedInputs, ::testing::ValuesIn(malformedInputs()),
                         [](const ::testing::TestParamInfo<MalformedInput>& info) {
                             std::string name;
                             for (char c : info.param.label) {
                                 // GoogleTest accepts only letters, digits and underscores in a
                                 // parameter's name. The cast is needed because isalnum is
                                 // undefined for negative char values.
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             }
                             return name;
                         });

// The builders above make files the reader accepts, so the refusals are about the one fault each.
TEST(WrittenInputs, TheUnspoiledFormsParse) {
    XScene scene;
    std::string error;
    const std::vector<std::uint8_t> body = binaryTriangleBody();
    ASSERT_EQ(parseBytes(withHeader("xof 0303bin 0032", body), scene, error), xOk) << error;
    ASSERT_EQ(testing::allMeshes(scene).size(), 1u);
    EXPECT_EQ(scene.rootFrames[0].meshes[0].faces[0], (std::vector<std::uint32_t>{0, 1, 2}));
    EXPECT_EQ(scene.rootFrames[0].meshes[0].positions[1].x, 1.0f);
    // Several blocks, each with its predecessor as dictionary.
    std::vector<std::uint8_t> repeated;
    // 200 copies of 126 bytes are 25200, which makes 25 full blocks and one of 200. Since 1000 is
    // no multiple of 126, block ends fall inside objects, so the reader has to carry on across
    // them.
    for (int i = 0; i < 200; ++i) {
        repeated.insert(repeated.end(), body.begin(), body.end());
    }
    XScene fromBlocks;
    ASSERT_EQ(parseBytes(withHeader("xof 0303bzip0032", compress(repeated, 1000)), fromBlocks, error), xOk)
        << error;
    EXPECT_EQ(fromBlocks.rootFrames.size(), 200u);
    // Accepted at 100 levels and refused at 200 above, which brackets the depth limit without
    // fixing its value. The names of 5000 and 70000 characters do the same for the length bound.
    EXPECT_EQ(parseText(textHeader + nested(100), scene, error), xOk) << error;
    EXPECT_EQ(parseText(textHeader + "Frame " + std::string(5000, 'n') + " { }", scene, error), xOk) << error;
    // Cuts the chain just before F4, keeping F0 to F3. These expand to at most 15 frames each, so
    // the same construct passes when it is small.
    EXPECT_EQ(parseText(textHeader + doublingReferences().substr(0, doublingReferences().find("Frame F4 ")),
                        scene, error),
              xOk)
        << error;
    EXPECT_EQ(scene.rootFrames.back().children.size(), 2u); // F3 holds two copies of F2
}

// --- cut and flipped real files ---

struct DamageCase {
    // A name for readModelFile: a path below the models, or a generated/ name built in memory.
    const char* path;
    bool everyCutRefused; // compressed files know their size, so any cut is refused
};

class DamagedFiles : public ::testing::TestWithParam<DamageCase> {};

void PrintTo(const DamageCase& c, std::ostream* os) {
    *os << c.path;
}

// Parses each shorter length from 0 up, so the cost grows with the square of the file size and the
// files listed must stay small. The full length is left out, as it is no cut.
TEST_P(DamagedFiles, CutsNeverBreakTheRecords) {
    TESSIVO_SKIP_WITHOUT_MODEL(GetParam().path);
    const std::vector<std::uint8_t> bytes = readModelFile(GetParam().path);
    ASSERT_FALSE(bytes.empty());
    for (std::size_t length = 0; length < bytes.size(); ++length) {
        XScene scene;
        std::string error;
        const std::int32_t result = parseXFile(bytes.data(), length, scene, &error);
        // Either result may be right for a cut, as a text can end between two top-level objects.
        // What matters is that an accepted cut has sound records and a refused one has a reason.
        ASSERT_TRUE(result == xOk || result == xErrorFail) << length;
        if (result == xOk) {
            ASSERT_FALSE(GetParam().everyCutRefused) << "cut at " << length << " accepted";
            // The assertions inside return from that helper only, so after a failure there the
            // loop goes on with the next length.
            expectConsistentRecords(scene);
        } else {
            ASSERT_FALSE(error.empty()) << length;
        }
    }
}

TEST_P(DamagedFiles, FlippedBytesNeverBreakTheRecords) {
    TESSIVO_SKIP_WITHOUT_MODEL(GetParam().path);
    const std::vector<std::uint8_t> original = readModelFile(GetParam().path);
    ASSERT_FALSE(original.empty());
    // The fixed seed gives the same damage on each run. All trials draw from this one sequence, so
    // a change to the number of draws in one trial alters all later ones.
    std::mt19937 random(12345);
    for (int trial = 0; trial < 3000; ++trial) {
        std::vector<std::uint8_t> bytes = original;
        // Cycles through 1, 2, 3 and 4 overwritten bytes. A draw may hit the same place twice or
        // repeat the old value, so the real damage can be smaller.
        const int flips = 1 + trial % 4;
        for (int i = 0; i < flips; ++i) {
            // Skips the 16 header bytes, so that the damage lands in the body and not in the
            // signature or format. The file must be longer than 16 bytes, or the modulus is zero.
            const std::size_t at = 16 + random() % (bytes.size() - 16);
            bytes[at] = static_cast<std::uint8_t>(random());
        }
        XScene scene;
        std::string error;
        const std::int32_t result = parseXFile(bytes.data(), bytes.size(), scene, &error);
        ASSERT_TRUE(result == xOk || result == xErrorFail) << trial;
        if (result == xOk) {
            expectConsistentRecords(scene);
        } else {
            ASSERT_FALSE(error.empty());
        }
    }
}

// No name function is given, so these tests are numbered by their place in the list, and inserting
// a case renumbers those after it.
INSTANTIATE_TEST_SUITE_P(SharedModels, DamagedFiles,
                         ::testing::Values(DamageCase{"assimp/test_cube_text.x", false},
                                           DamageCase{"assimp/test_cube_binary.x", false},
                                           DamageCase{"assimp/test_cube_compressed.x", true},
                                           DamageCase{"crafted/Z_convention_probe.x", false}));

// The same on generated skinned, animated figures, one per encoding.
INSTANTIATE_TEST_SUITE_P(Generated, DamagedFiles,
                         ::testing::Values(DamageCase{"generated/small.text", false},
                                           DamageCase{"generated/small.binary", false},
                                           DamageCase{"generated/small.bzip", true},
                                           DamageCase{"generated/small.tzip64", true}));

} // namespace
} // namespace tessivo::xfile

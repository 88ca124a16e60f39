/*
 * Makes broken model files by damaging one small, sound figure at three levels. Record faults
 * change a copy of the model before it is encoded, count faults change the token list, and the
 * rest patch or cut the encoded bytes. Each case starts from a fresh copy or encoding, so a file
 * carries one fault and a reader's refusal can be traced to it. The byte patches depend on the
 * file layout: a 16-byte header, then either the body or, when compressed, a 4-byte total size and
 * the blocks.
 */
#include "tools/modelgen/malformed_models.h"

#include "tools/modelgen/figure_generator.h"

#include <functional>

namespace tessivo::modelgen {
namespace {

// The sizes matter to the cases below. 48 vertices make 3 rings and 64 faces, so faces 3 and 5
// exist, and bone 1 weights vertices, so its list has a last entry to overwrite.
FigureSpec smallFigure() {
    FigureSpec spec;
    spec.vertices = 48;
    spec.bones = 4;
    spec.animationSets = 1;
    spec.keys = 3;
    spec.materials = 1;
    return spec;
}

// Depends on the order in which generateFigure adds Root's children, bones first and body second.
// If that shape changes, at() throws instead of handing back the wrong record.
XMeshRecord& bodyOf(XModelRecord& model) {
    return model.frames.at(0).children.at(1).meshes.at(0);
}

// The first Integer token after the first Name token called name.
XToken* integerAfter(XTokens& tokens, const std::string& name) {
    // Names are compared whole, so "Mesh" doesn't stop at "BodyMesh" or "MeshNormals". The integer
    // found is the block's first number: the vertex count for Mesh, the key type for AnimationKey.
    // The pointer is good only while the token list isn't resized.
    bool seen = false;
    for (XToken& token : tokens.tokens) {
        seen = seen || (token.kind == XTokenKind::Name && token.text == name);
        if (seen && token.kind == XTokenKind::Integer) {
            return &token;
        }
    }
    return nullptr;
}

const XEncoding textEncoding{XFormat::Text, false, false};
const XEncoding binaryEncoding{XFormat::Binary, false, false};
const XEncoding tzipEncoding{XFormat::Text, true, false};
const XEncoding bzipEncoding{XFormat::Binary, true, false};
const XEncoding binary64Encoding{XFormat::Binary, false, true};

// Lowest byte first, the byte order of the file. The four bytes must already exist, as nothing is
// appended.
void put32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

void put16(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
    bytes[at] = static_cast<std::uint8_t>(value);
    bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

} // namespace

std::vector<MalformedModel> malformedModels() {
    std::vector<MalformedModel> cases;
    const XModelRecord sound = generateFigure(smallFigure()).model;
    const auto add = [&cases](const std::string& name, const std::string& fault, const XEncoding& encoding,
                              std::vector<std::uint8_t> bytes) {
        // The encoding's name makes each case unique, as in "face_index_oob.binary".
        // writeMalformedModels uses it as the file name, so a repeated name would overwrite an
        // earlier file.
        cases.push_back({name + "." + encodingName(encoding), fault, std::move(bytes)});
    };
    // Faults in the records, in every plain and compressed encoding.
    const auto recordCase = [&](const std::string& name, const std::string& fault,
                                const std::function<void(XModelRecord&)>& damage) {
        // Damage goes to a copy, so the faults of one case don't reach the next.
        XModelRecord model = sound;
        damage(model);
        for (const XEncoding& encoding : {textEncoding, binaryEncoding, tzipEncoding, bzipEncoding}) {
            add(name, fault, encoding, encodeModel(model, encoding));
        }
    };
    // With 48 vertices the valid indices are 0 to 47, and this writes 48, the smallest wrong one.
    recordCase("face_index_oob", "a face names the vertex one past the last",
               [](XModelRecord& m) { bodyOf(m).faces[5][1] = static_cast<std::uint32_t>(bodyOf(m).positions.size()); });
    // Leaves 24 normals while writeMesh still repeats the mesh's faces for them, with indices up
    // to 47.
    recordCase("normal_count_short", "MeshNormals holds fewer normals than its faces index",
               [](XModelRecord& m) { bodyOf(m).normals.resize(bodyOf(m).normals.size() / 2); });
    recordCase("skin_vertex_oob", "a skin weight names a vertex past the last", [](XModelRecord& m) {
        bodyOf(m).skin[1].vertices.back() = 100000;
    });
    recordCase("face_degenerate", "a face with two corners", [](XModelRecord& m) { bodyOf(m).faces[3].resize(2); });

    // Faults in the counts: more entries claimed than the file can hold.
    for (const XEncoding& encoding : {textEncoding, binaryEncoding, bzipEncoding}) {
        XTokens tokens = modelTokens(sound);
        // Only the claimed count changes and the 48 positions stay. Four billion still fits in 32
        // unsigned bits, so the number itself can be written in each encoding.
        integerAfter(tokens, "Mesh")->number = 4000000000.0;
        add("huge_vertex_count", "the mesh claims four billion vertices", encoding, encodeX(tokens, encoding));
        XTokens keys = modelTokens(sound);
        integerAfter(keys, "AnimationKey")->number = 3; // a key type that does not exist
        add("unknown_key_type", "an AnimationKey of type 3", encoding, encodeX(keys, encoding));
    }

    // Cut-off files: the body ends half-way, or inside the header.
    for (const XEncoding& encoding : {textEncoding, binaryEncoding, binary64Encoding}) {
        std::vector<std::uint8_t> bytes = encodeModel(sound, encoding);
        bytes.resize(bytes.size() / 2);
        add("truncated_half", "the file ends half-way through the mesh", encoding, bytes);
    }
    {
        std::vector<std::uint8_t> bytes = encodeModel(sound, textEncoding);
        // Ten of the 16 header bytes leave the magic, the version and half of the format name.
        bytes.resize(10);
        add("truncated_header", "ten bytes: the header is cut off", textEncoding, bytes);
        std::vector<std::uint8_t> unknown = encodeModel(sound, textEncoding);
        unknown[8] = 'q';
        add("unknown_format", "the header names the format 'qxt '", textEncoding, unknown);
    }
    {
        // A binary float list claims more elements than the bytes left.
        std::vector<std::uint8_t> bytes = encodeModel(sound, binaryEncoding);
        // The search starts behind the header, and its bound leaves room for the 2-byte token and
        // the 4-byte count after it.
        for (std::size_t at = 16; at + 6 <= bytes.size(); ++at) {
            if (bytes[at] == 7 && bytes[at + 1] == 0) { // the first float list
                // 0x3fffffff floats of 4 bytes come to 4294967292 bytes, just under the 32-bit
                // limit, so the size doesn't wrap to a small number.
                put32(bytes, at + 2, 0x3fffffff);
                break;
            }
        }
        add("float_list_overrun", "a binary float list claims a billion floats", binaryEncoding, bytes);
    }

    // Damaged MSZIP layers (the first block starts after the header and the 4-byte total size).
    for (const XEncoding& encoding : {tzipEncoding, bzipEncoding}) {
        const std::vector<std::uint8_t> good = encodeModel(sound, encoding);
        std::vector<std::uint8_t> signature = good;
        // After the total size come the block's plain size and compressed size, 2 bytes each, so
        // the signature starts at byte 24 and the deflate data at byte 26.
        signature[16 + 4 + 4] = 'X';
        add("mszip_bad_signature", "the first block lacks its CK signature", encoding, signature);
        std::vector<std::uint8_t> small = good;
        put32(small, 16, 8);
        add("mszip_total_below_header", "the total size claims 8 bytes, less than the header", encoding, small);
        std::vector<std::uint8_t> cut = good;
        // Keeps 20 bytes of deflate data while the block's size field still promises all of it.
        cut.resize(16 + 4 + 4 + 2 + 20);
        add("mszip_cut_block", "the compressed data ends inside the first block", encoding, cut);
        std::vector<std::uint8_t> bigger = good;
        // 65535 is the most the 2-byte field can hold, and an MSZIP block holds at most 32768
        // plain bytes.
        put16(bigger, 16 + 4, 65535);
        add("mszip_block_too_big", "the first block claims more plain bytes than the total", encoding, bigger);
        std::vector<std::uint8_t> garbage = good;
        // Starts behind the signature so that the sizes and "CK" stay valid and the fault shows up
        // only in the inflating. The bytes follow from their position, so each run makes the same
        // file.
        for (std::size_t at = 16 + 4 + 4 + 2; at < garbage.size(); ++at) {
            garbage[at] = static_cast<std::uint8_t>(at * 37 + 11);
        }
        add("mszip_not_deflate", "the first block's data is not deflate", encoding, garbage);
    }
    return cases;
}

} // namespace tessivo::modelgen

// Forms of the text and binary encodings that real exporters write and the reader must accept:
// comments, loose separators, exponents, odd names, GUIDs, skipped objects, 64-bit floats and the
// compressed text encoding.
#include "xfile_test_support.h"
#include "tests/support/test_models.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cctype>
#include <cstring>
#include <functional>

namespace tessivo::xfile {
namespace {

using testing::findFrame;
using testing::parseText;

struct TextForm {
    std::string label;
    std::string text; // the whole file, header included
    std::function<void(const XScene&)> check;
};

void PrintTo(const TextForm& form, std::ostream* os) {
    *os << form.label;
}

const std::string header = "xof 0303txt 0032\n";
const std::string triangle = "3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; ";

std::vector<TextForm> textForms() {
    return {
        {"comments of both kinds",
         header + "// a comment { with a brace\n# another one ;\nFrame Root { // trailing\n }\n",
         [](const XScene& scene) { ASSERT_EQ(scene.rootFrames.size(), 1u); }},
        {"no separators at all",
         header + "Frame R { FrameTransformMatrix { 1 0 0 0 0 1 0 0 0 0 1 0 4 5 6 1 } }",
         [](const XScene& scene) { EXPECT_EQ(scene.rootFrames.at(0).transform.m[3][2], 6.0f); }},
        {"doubled separators",
         header + "Frame R { FrameTransformMatrix { 1,,0;;0,0,0,1,0,0,0,0,1,0,4,5,6,1;;;; } }",
         [](const XScene& scene) { EXPECT_EQ(scene.rootFrames.at(0).transform.m[3][0], 4.0f); }},
        {"exponents, signs and bare fractions",
         header + "Frame R { FrameTransformMatrix { 1e0,-2.5E+2,.5,+3,0,1,0,0,0,0,1,0,1e-3,0,-0.,1;; } }",
         [](const XScene& scene) {
             const Mat4& m = scene.rootFrames.at(0).transform;
             EXPECT_EQ(m.m[0][0], 1.0f);
             EXPECT_EQ(m.m[0][1], -250.0f);
             EXPECT_EQ(m.m[0][2], 0.5f);
             EXPECT_EQ(m.m[0][3], 3.0f);
             EXPECT_FLOAT_EQ(m.m[3][0], 0.001f);
         }},
        {"names with dashes, dots and leading digits", header + "Frame Bip01-L.Hand { Frame 1st_child { } }",
         [](const XScene& scene) {
             EXPECT_EQ(scene.rootFrames.at(0).name, "Bip01-L.Hand");
             EXPECT_EQ(scene.rootFrames.at(0).children.at(0).name, "1st_child");
         }},
        {"GUIDs after names and inside references, templates skipped",
         header +
             "Material Red { 1;0;0;1;; 1; 0;0;0;; 0;0;0;; }\n"
             "template Frame { <3D82AB46-62DA-11cf-AB39-0020AF71E433> [...] }\n"
             "template Thing { <00000000-0000-0000-0000-000000000001> DWORD n; array FLOAT v[n]; }\n"
             "Frame R <11111111-2222-3333-4444-555555555555> { Mesh M { " +
             triangle + "MeshMaterialList { 1; 1; 0;; { Red <01234567-89ab-cdef-0123-456789abcdef> } } } }",
         [](const XScene& scene) {
             const XMesh& mesh = scene.rootFrames.at(0).meshes.at(0);
             EXPECT_EQ(mesh.materials.at(0).name, "Red");
             EXPECT_EQ(mesh.faceMaterials, (std::vector<std::uint32_t>{0}));
         }},
        {"unknown objects with nested objects and references are skipped",
         header + "Header { 1; 0; 1; }\nThing { 3; 1.0; \"text\"; Inner { { Ref } Deeper { 2; } } }\n"
                  "Frame R { Extra { Frame NotAFrame { } } Frame Real { } }",
         [](const XScene& scene) {
             ASSERT_EQ(scene.rootFrames.size(), 1u);
             ASSERT_EQ(scene.rootFrames[0].children.size(), 1u); // the frame inside Extra is not a child
             EXPECT_EQ(scene.rootFrames[0].children[0].name, "Real");
         }},
        {"TextureFileName spelling and string with spaces",
         header + "Mesh M { " + triangle +
             "MeshMaterialList { 1; 1; 0;; Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; "
             "TextureFileName { \"my tex\\\\a b.png\"; } } } }",
         [](const XScene& scene) {
             EXPECT_EQ(scene.topLevelMeshes.at(0).materials.at(0).textureFilename, "my tex\\\\a b.png");
         }},
        {"animation options, frame reference after the keys",
         header +
             "AnimTicksPerSecond { 30; }\nAnimationSet Walk { Animation Bone-Anim { "
             "AnimationKey { 2; 2; 0; 3; 1,2,3;;, 10; 3; 4,5,6;;; } AnimationOptions { 0; 1; } { Bone } } }",
         [](const XScene& scene) {
             EXPECT_EQ(scene.ticksPerSecond, 30u);
             const XAnimation& animation = scene.animationSets.at(0).animations.at(0);
             EXPECT_EQ(animation.name, "Bone-Anim");
             EXPECT_EQ(animation.frameName, "Bone");
             EXPECT_TRUE(animation.openClosedPresent);
             EXPECT_EQ(animation.openClosed, 0u);
             EXPECT_EQ(animation.positionQuality, 1u);
             ASSERT_EQ(animation.keys.at(0).keys.size(), 2u);
             EXPECT_EQ(animation.keys[0].keys[1].time, 10u);
             EXPECT_EQ(animation.keys[0].keys[1].values, (std::vector<float>{4, 5, 6}));
         }},
        {"matrix key written with type 3",
         header + "AnimationSet S { Animation { { R } AnimationKey { 3; 1; 0; 16; "
                  "1,0,0,0,0,1,0,0,0,0,1,0,7,8,9,1;;; } } }",
         [](const XScene& scene) {
             const XAnimationKey& block = scene.animationSets.at(0).animations.at(0).keys.at(0);
             EXPECT_EQ(block.type, XKeyType::Matrix);
             EXPECT_EQ(block.keys.at(0).values.at(13), 8.0f);
         }},
        {"vertex colours for some vertices",
         header + "Mesh M { " + triangle + "MeshVertexColors { 1; 2; 0.5;0.25;0;1;;; } }",
         [](const XScene& scene) {
             const XMesh& mesh = scene.topLevelMeshes.at(0);
             EXPECT_TRUE(mesh.hasVertexColors);
             ASSERT_EQ(mesh.vertexColors.size(), 3u);
             EXPECT_EQ(mesh.vertexColors[2].y, 0.25f);
             EXPECT_EQ(mesh.vertexColors[0].x, 1.0f); // unlisted: opaque white
         }},
        {"64-bit float text",
         "xof 0302txt 0064\nFrame R { FrameTransformMatrix { 1,0,0,0,0,1,0,0,0,0,1,0,0.1234567890123,0,0,1;; "
         "} }",
         [](const XScene& scene) {
             EXPECT_FLOAT_EQ(scene.rootFrames.at(0).transform.m[3][0], 0.1234567890123f);
         }},
    };
}

class TextForms : public ::testing::TestWithParam<TextForm> {};

TEST_P(TextForms, Parse) {
    XScene scene;
    std::string error;
    ASSERT_EQ(parseText(GetParam().text, scene, error), xOk) << error;
    GetParam().check(scene);
}

INSTANTIATE_TEST_SUITE_P(Written, TextForms, ::testing::ValuesIn(textForms()),
                         [](const ::testing::TestParamInfo<TextForm>& info) {
                             std::string name;
                             for (char c : info.param.label) {
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             }
                             return name;
                         });

// Binary files with 8-byte floats, and compressed text, have no real sample here: build them.
TEST(OtherEncodings, BinaryWithDoublesAndCompressedText) {
    TESSIVO_SKIP_WITHOUT_MODEL("assimp/test_cube_text.x");
    std::vector<std::uint8_t> file;
    const auto put = [&](const void* p, std::size_t n) {
        file.insert(file.end(), static_cast<const std::uint8_t*>(p), static_cast<const std::uint8_t*>(p) + n);
    };
    const auto word = [&](std::uint16_t v) { put(&v, 2); };
    const auto dword = [&](std::uint32_t v) { put(&v, 4); };
    const auto name = [&](const char* s) {
        word(1);
        dword(static_cast<std::uint32_t>(std::strlen(s)));
        put(s, std::strlen(s));
    };
    put("xof 0303bin 0064", 16);
    name("Frame");
    name("R");
    word(10);
    name("FrameTransformMatrix");
    word(10);
    word(7);
    dword(16);
    const double matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0.1234567890123, -2, 3, 1};
    put(matrix, sizeof matrix);
    word(11);
    word(11);
    XScene scene;
    std::string error;
    ASSERT_EQ(parseXFile(file.data(), file.size(), scene, &error), xOk) << error;
    EXPECT_FLOAT_EQ(scene.rootFrames.at(0).transform.m[3][0], 0.1234567890123f);
    EXPECT_EQ(scene.rootFrames.at(0).transform.m[3][1], -2.0f);

    // The compressed text form of the cube equals its plain text form.
    const std::vector<std::uint8_t> plain = testing::readModelFile("assimp/test_cube_text.x");
    ASSERT_GT(plain.size(), 16u);
    std::vector<std::uint8_t> packed(compressBound(static_cast<uLong>(plain.size())) + 64);
    z_stream s{};
    ASSERT_EQ(deflateInit2(&s, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY), Z_OK);
    s.next_in = const_cast<Bytef*>(plain.data() + 16);
    s.avail_in = static_cast<uInt>(plain.size() - 16);
    s.next_out = packed.data();
    s.avail_out = static_cast<uInt>(packed.size());
    ASSERT_EQ(deflate(&s, Z_FINISH), Z_STREAM_END);
    const std::size_t packedSize = s.total_out;
    deflateEnd(&s);
    std::vector<std::uint8_t> compressed;
    const auto add = [&](const void* p, std::size_t n) {
        compressed.insert(compressed.end(), static_cast<const std::uint8_t*>(p),
                          static_cast<const std::uint8_t*>(p) + n);
    };
    add("xof 0303tzip0032", 16);
    const std::uint32_t total = static_cast<std::uint32_t>(plain.size());
    const std::uint16_t blockPlain = static_cast<std::uint16_t>(plain.size() - 16);
    const std::uint16_t blockPacked = static_cast<std::uint16_t>(packedSize + 2);
    add(&total, 4);
    add(&blockPlain, 2);
    add(&blockPacked, 2);
    add("CK", 2);
    add(packed.data(), packedSize);
    XScene fromText;
    XScene fromCompressed;
    ASSERT_EQ(parseXFile(plain.data(), plain.size(), fromText, &error), xOk) << error;
    ASSERT_EQ(parseXFile(compressed.data(), compressed.size(), fromCompressed, &error), xOk) << error;
    ASSERT_NE(findFrame(fromCompressed, "Cube"), nullptr);
    EXPECT_EQ(findFrame(fromCompressed, "Cube")->meshes.at(0).faces,
              findFrame(fromText, "Cube")->meshes.at(0).faces);
    EXPECT_EQ(fromCompressed.ticksPerSecond, 24u);
}

} // namespace
} // namespace tessivo::xfile

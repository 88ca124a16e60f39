// The generator against our reader: the records a generated figure was made from come back from
// every encoding; each malformed case is refused; the textures decode to their tile colours.
#include "platform/image/image.h"
#include "model/xfile/xfile.h"
#include "tools/modelgen/figure_generator.h"
#include "tools/modelgen/malformed_models.h"
#include "tools/modelgen/texture_files.h"

#include <gtest/gtest.h>

namespace tessivo::modelgen {
namespace {

// A parse failure is recorded without stopping, because GoogleTest's ASSERT macros need a function
// that returns void. The caller then gets whatever was filled in, so it has to check sizes before
// indexing.
xfile::XScene parse(const std::vector<std::uint8_t>& bytes) {
    xfile::XScene scene;
    std::string error;
    EXPECT_EQ(xfile::parseXFile(bytes.data(), bytes.size(), scene, &error), xfile::xOk) << error;
    return scene;
}

// The expected numbers of the tests below follow from these fields, so a change here has to be
// carried over there: 200 vertices come out as 208, in 13 rings of 16, and partialLastSet leaves
// the third set with 5 of the 9 bones.
FigureSpec testSpec() {
    FigureSpec spec;
    spec.vertices = 200;
    spec.bones = 9;
    spec.influences = 3;
    spec.animationSets = 3;
    spec.keys = 5;
    spec.partialLastSet = true;
    spec.materials = 3;
    spec.ddsTexture = true;
    return spec;
}

class EveryEncoding : public ::testing::TestWithParam<XEncoding> {};

// Encodes the figure, parses it back and compares the scene with the generator's own records. The
// ASSERTs on counts guard the indexing that follows them.
TEST_P(EveryEncoding, GivesBackTheRecords) {
    const GeneratedFigure figure = generateFigure(testSpec());
    const std::vector<std::uint8_t> bytes = encodeModel(figure.model, GetParam());
    ASSERT_EQ(std::string(bytes.begin(), bytes.begin() + 16), xHeader(GetParam()));
    const xfile::XScene scene = parse(bytes);
    ASSERT_EQ(scene.rootFrames.size(), 1u);
    const xfile::XFrame& root = scene.rootFrames[0];
    ASSERT_EQ(root.children.size(), 2u);
    EXPECT_EQ(root.children[0].name, "Bone0");
    EXPECT_EQ(root.children[0].children.size(), 2u); // Bone1 and Bone2
    // Row 3 of the matrix holds the translation, so this is Bone0's offset along y, about 5.56.
    EXPECT_FLOAT_EQ(root.children[0].transform.m[3][1], 100.0f * 0.5f / 9);
    ASSERT_EQ(root.children[1].meshes.size(), 1u);
    const xfile::XMesh& mesh = root.children[1].meshes[0];
    const XMeshRecord& made = figure.model.frames[0].children[1].meshes[0];
    ASSERT_EQ(mesh.positions.size(), made.positions.size());
    EXPECT_GE(mesh.positions.size(), 200u);
    // One vertex in seven is sampled; as 7 and the ring size 16 share no factor, the samples fall
    // on different places around the rings.
    for (std::size_t v = 0; v < made.positions.size(); v += 7) {
        EXPECT_NEAR(mesh.positions[v].x, made.positions[v][0], 1e-5) << v;
        EXPECT_NEAR(mesh.positions[v].y, made.positions[v][1], 1e-5) << v;
        EXPECT_NEAR(mesh.textureCoords[v][1], made.textureCoords[v][1], 1e-6) << v;
    }
    EXPECT_EQ(mesh.faces, made.faces);
    // The generated mesh has one normal per vertex, so normals and positions are indexed by the
    // same faces.
    EXPECT_EQ(mesh.normalFaces, made.faces);
    EXPECT_EQ(mesh.faceMaterials, made.faceMaterials);
    ASSERT_EQ(mesh.materials.size(), 3u);
    EXPECT_EQ(mesh.materials[0].name, "Mat0");
    EXPECT_EQ(mesh.materials[0].textureFilename, "gen_skin0.dds");
    EXPECT_EQ(mesh.materials[2].textureFilename, "gen_skin2.tga");
    EXPECT_FLOAT_EQ(mesh.materials[1].power, 12.0f);
    EXPECT_TRUE(mesh.hasSkinHeader);
    EXPECT_EQ(mesh.maxSkinWeightsPerVertex, 3);
    ASSERT_EQ(mesh.skinWeights.size(), 9u);
    // A vertex's weights can be spread over several bones' lists, so they are summed by vertex
    // index first. A weight lost or given to the wrong vertex shows up as a sum other than 1.
    std::vector<float> sums(mesh.positions.size(), 0.0f);
    for (std::size_t b = 0; b < 9; ++b) {
        EXPECT_EQ(mesh.skinWeights[b].transformNodeName, "Bone" + std::to_string(b));
        EXPECT_EQ(mesh.skinWeights[b].vertexIndices, made.skin[b].vertices);
        for (std::size_t i = 0; i < mesh.skinWeights[b].weights.size(); ++i) {
            sums[mesh.skinWeights[b].vertexIndices[i]] += mesh.skinWeights[b].weights[i];
        }
    }
    for (float sum : sums) {
        EXPECT_NEAR(sum, 1.0f, 1e-5f);
    }
    EXPECT_EQ(scene.ticksPerSecond, 4800u);
    ASSERT_EQ(scene.animationSets.size(), 3u);
    EXPECT_EQ(scene.animationSets[0].name, "Set0");
    EXPECT_EQ(scene.animationSets[0].animations.size(), 9u);
    EXPECT_EQ(scene.animationSets[2].animations.size(), 5u); // the partial set drives every other bone
    const xfile::XAnimation& first = scene.animationSets[1].animations[0];
    EXPECT_EQ(first.frameName, "Bone0");
    EXPECT_TRUE(first.openClosedPresent);
    EXPECT_EQ(first.openClosed, 0u);
    ASSERT_EQ(first.keys.size(), 3u);
    EXPECT_EQ(first.keys[0].type, xfile::XKeyType::Rotation);
    ASSERT_EQ(first.keys[0].keys.size(), 5u);
    // Keys lie 480 ticks apart, a tenth of a second at 4800 ticks per second, so the fifth is at
    // 1920.
    EXPECT_EQ(first.keys[0].keys[4].time, 4u * 480u);
    EXPECT_EQ(first.keys[0].keys[0].values, first.keys[0].keys[4].values); // closes without a jump
    EXPECT_EQ(first.keys[1].type, xfile::XKeyType::Scale);
    EXPECT_EQ(first.keys[2].type, xfile::XKeyType::Position);
}

INSTANTIATE_TEST_SUITE_P(Generated, EveryEncoding, ::testing::ValuesIn(allEncodings()),
                         [](const auto& info) { return encodingName(info.param); });

TEST(GeneratedFigure, CompressedFormsSpanSeveralBlocks) {
    FigureSpec spec = testSpec();
    spec.vertices = 6000;
    const GeneratedFigure figure = generateFigure(spec);
    const std::vector<std::uint8_t> text = encodeModel(figure.model, {XFormat::Text, false, false});
    // The two encodings differ in the second field alone, which turns on compression.
    const std::vector<std::uint8_t> tzip = encodeModel(figure.model, {XFormat::Text, true, false});
    ASSERT_GT(text.size(), 3u * 32768u); // at least four blocks, each using the one before as dictionary
    EXPECT_LT(tzip.size(), text.size() / 2);
    const xfile::XScene plain = parse(text);
    const xfile::XScene inflated = parse(tzip);
    ASSERT_EQ(inflated.rootFrames.size(), 1u);
    EXPECT_EQ(inflated.rootFrames[0].children[1].meshes[0].faces, plain.rootFrames[0].children[1].meshes[0].faces);
}

TEST(GeneratedFigure, DescribesItsSize) {
    const GeneratedFigure figure = generateFigure(testSpec());
    const FigureCounts counts = countFigure(figure.model);
    EXPECT_EQ(counts.vertices, 208u); // 13 rings of 16
    // Between 13 rings lie 12 bands of 16 quads, each quad two triangles: 12 * 32 = 384.
    EXPECT_EQ(counts.faces, 12u * 32u);
    EXPECT_EQ(counts.bones, 9u);
    EXPECT_EQ(counts.frames, 11u); // Root, Body and nine bones
    EXPECT_EQ(counts.animationSets, 3u);
    // The sets animate 9, 9 and 5 bones, and each animation has 5 + 2 + 5 = 12 keys over its three
    // key types: 23 * 12 = 276.
    EXPECT_EQ(counts.keys, (9u + 9u + 5u) * (5u + 2u + 5u));
    EXPECT_EQ(describeFigure(figure.model),
              "208 vertices, 384 faces, 9 bones, 11 frames, 3 animation sets, 276 keys");
}

class MalformedCases : public ::testing::TestWithParam<MalformedModel> {};

TEST_P(MalformedCases, AreRefusedWithAReason) {
    const MalformedModel& model = GetParam();
    xfile::XScene scene;
    std::string error;
    EXPECT_EQ(xfile::parseXFile(model.bytes.data(), model.bytes.size(), scene, &error), xfile::xErrorFail)
        << model.fault;
    EXPECT_FALSE(error.empty());
    // The reason has to fit on one line.
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
}

// GoogleTest accepts only letters, digits and underscores in a test name, so a name like a-b
// becomes a_b. Names that differ only in replaced characters would collide, and duplicates are
// rejected.
INSTANTIATE_TEST_SUITE_P(Generated, MalformedCases, ::testing::ValuesIn(malformedModels()), [](const auto& info) {
    std::string name = info.param.name;
    for (char& c : name) {
        // std::isalnum is undefined for negative values other than EOF, which a plain char can
        // hold.
        c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    }
    return name;
});

TEST(GeneratedTextures, DecodeToTheirTileColours) {
    for (const bool dds : {false, true}) {
        const std::vector<std::uint8_t> bytes = dds ? makeDdsTexture(16, 8, 3) : makeTgaTexture(16, 8, 3);
        DecodedImage image;
        ASSERT_TRUE(decodeImage(bytes.data(), bytes.size(), image)) << (dds ? "dds" : "tga");
        ASSERT_EQ(image.width, 16);
        ASSERT_EQ(image.height, 8);
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 16; ++x) {
                // Tiles are 4 pixels square, so 16 x 8 makes 4 by 2 of them and pixel (9, 5)
                // belongs to tile (2, 1). The 3 must be the same value that was given to the
                // texture makers.
                const Rgb c = tileColour(3, x / 4, y / 4);
                const std::uint8_t* p = &image.bgra[static_cast<std::size_t>(y * 16 + x) * 4];
                ASSERT_EQ(p[0], c.b) << x << "," << y << (dds ? " dds" : " tga");
                ASSERT_EQ(p[1], c.g) << x << "," << y;
                ASSERT_EQ(p[2], c.r) << x << "," << y;
                ASSERT_EQ(p[3], 255) << x << "," << y;
            }
        }
    }
}

} // namespace
} // namespace tessivo::modelgen

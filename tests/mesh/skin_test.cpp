// Conversion of skinned meshes into blended meshes with bone combinations.
#include "model/mesh/skin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace tessivo {
namespace {

// A strip of n quads along x (2 triangles each), vertices 2i (y = 0) and 2i + 1 (y = 1).
Mesh strip(int quads, std::vector<std::uint32_t> quadAttributes = {}) {
    Mesh mesh;
    mesh.components = vertexPosition | vertexNormal;
    for (int i = 0; i <= quads; ++i) {
        for (int y = 0; y < 2; ++y) {
            MeshVertex v;
            v.position = Vec3{static_cast<float>(i), static_cast<float>(y), 0};
            mesh.vertices.push_back(v);
        }
    }
    for (int i = 0; i < quads; ++i) {
        // a and b are the lower and upper vertex of the left column, c and d those of the right.
        // Both triangles share the diagonal b-c and wind the same way.
        const std::uint32_t a = 2 * i, b = 2 * i + 1, c = 2 * i + 2, d = 2 * i + 3;
        mesh.indices.insert(mesh.indices.end(), {a, b, c, b, d, c});
        const std::uint32_t attribute =
            quadAttributes.empty() ? 0 : quadAttributes[static_cast<std::size_t>(i)];
        // Attributes are per face, so the quad's value is stored twice.
        mesh.attributes.insert(mesh.attributes.end(), {attribute, attribute});
    }
    return mesh;
}

// The two lists run in parallel: weights[i] is the bone's weight on vertices[i].
SkinBone bone(std::string name, std::vector<std::uint32_t> vertices, std::vector<float> weights) {
    SkinBone b;
    b.name = std::move(name);
    b.vertices = std::move(vertices);
    b.weights = std::move(weights);
    return b;
}

// Weight of place j of a blended vertex, the last place taking what the others leave.
float placeWeight(const MeshVertex& v, std::uint32_t place, std::uint32_t influenceCount) {
    if (place + 1 < influenceCount) {
        return v.blendWeights[place];
    }
    // With one influence nothing is stored and the loop adds nothing, so the only place weighs 1.
    float sum = 0;
    for (std::uint32_t j = 0; j + 1 < influenceCount; ++j) {
        sum += v.blendWeights[j];
    }
    return 1 - sum;
}

// The weight each bone has on each blended vertex, read back through the combination's places.
float blendedWeight(const BlendedMesh& blended, std::uint32_t vertex, std::uint32_t boneId) {
    // A blended vertex is looked up by the vertex range that holds it, because its places mean
    // different bones in different combinations. For a vertex found there, a bone missing from
    // boneIds counts as weight 0.
    for (const BoneCombination& c : blended.combinations) {
        if (vertex >= c.vertexStart && vertex < c.vertexStart + c.vertexCount) {
            for (std::uint32_t j = 0; j < blended.influenceCount; ++j) {
                if (c.boneIds[j] == boneId) {
                    return placeWeight(blended.mesh->vertices[vertex], j, blended.influenceCount);
                }
            }
            return 0;
        }
    }
    ADD_FAILURE() << "vertex " << vertex << " is in no combination";
    return 0;
}

TEST(ConvertToBlendedMesh, TwoBoneStripKeepsWeightsInPlaceOrder) {
    const Mesh mesh = strip(2);
    SkinInfo skin;
    skin.vertexCount = 6;
    // Column x = 0 belongs to A, column x = 2 to B, and the shared column x = 1 is split evenly.
    skin.bones = {bone("A", {0, 1, 2, 3}, {1, 1, 0.5f, 0.5f}), bone("B", {2, 3, 4, 5}, {0.5f, 0.5f, 1, 1})};
    BlendedMesh blended;
    ASSERT_EQ(convertToBlendedMesh(skin, mesh, deviceBlendMatrices, blended), S_OK);
    EXPECT_EQ(blended.influenceCount, 2u);
    ASSERT_EQ(blended.combinations.size(), 1u);
    EXPECT_EQ(blended.combinations[0].faceCount, 4u);
    // Two influences need one stored weight, since the second is what the first leaves.
    EXPECT_EQ(blended.mesh->blendWeightCount, 1u);
    EXPECT_EQ(blended.mesh->vertices.size(), 6u);
    ASSERT_EQ(blended.mesh->attributeTable.size(), 1u);
    const float expectedA[] = {1, 1, 0.5f, 0.5f, 0, 0};
    for (std::uint32_t v = 0; v < 6; ++v) {
        // The conversion may reorder vertices, so the strip's own number is recovered from the
        // position: (1, 1) gives 1 * 2 + 1 = 3.
        const std::uint32_t original = static_cast<std::uint32_t>(blended.mesh->vertices[v].position.x * 2 +
                                                                  blended.mesh->vertices[v].position.y);
        EXPECT_NEAR(blendedWeight(blended, v, 0), expectedA[original], 1e-6f) << "vertex " << original;
        EXPECT_NEAR(blendedWeight(blended, v, 1), 1 - expectedA[original], 1e-6f) << "vertex " << original;
    }
}

TEST(ConvertToBlendedMesh, CombinationsSplitByBoneSetAndMaterialDuplicateSharedVertices) {
    struct Case {
        const char* what;
        std::vector<std::uint32_t> columnBones; // the one bone of each vertex column (x = 0..4)
        std::vector<std::uint32_t> quadAttributes;
        std::size_t combinations;
        std::uint32_t influenceCount;
        std::size_t vertices;
    };
    // Five columns of two vertices make 10 when nothing is duplicated. With a new bone per column
    // the quads use bones 0-1, 1-2, 2-3 and 3-4, giving four combinations of 4 vertices, 16 in
    // all. With two materials, column 2 is needed by both halves, so each has 6 vertices, 12 in
    // all.
    const Case cases[] = {
        {"rigid", {0, 0, 0, 0, 0}, {0, 0, 0, 0}, 1, 1, 10},
        {"two bones fit one combination", {0, 0, 1, 1, 1}, {0, 0, 0, 0}, 1, 2, 10},
        {"a new bone per column", {0, 1, 2, 3, 4}, {0, 0, 0, 0}, 4, 2, 16},
        {"two materials share column 2", {0, 0, 1, 1, 1}, {0, 0, 1, 1}, 2, 2, 12},
    };
    for (const Case& c : cases) {
        const Mesh mesh = strip(4, c.quadAttributes);
        SkinInfo skin;
        skin.vertexCount = 10;
        // Five bones are made in every case so that a bone's id equals its index in columnBones.
        // Those that own no column stay empty and must not raise the influence count.
        for (std::uint32_t b = 0; b < 5; ++b) {
            SkinBone one = bone(std::string(1, static_cast<char>('A' + b)), {}, {});
            for (std::uint32_t column = 0; column < 5; ++column) {
                if (c.columnBones[column] == b) {
                    one.vertices.insert(one.vertices.end(), {2 * column, 2 * column + 1});
                    one.weights.insert(one.weights.end(), {1.0f, 1.0f});
                }
            }
            skin.bones.push_back(one);
        }
        BlendedMesh blended;
        ASSERT_EQ(convertToBlendedMesh(skin, mesh, deviceBlendMatrices, blended), S_OK) << c.what;
        EXPECT_EQ(blended.combinations.size(), c.combinations) << c.what;
        EXPECT_EQ(blended.influenceCount, c.influenceCount) << c.what;
        EXPECT_EQ(blended.mesh->vertices.size(), c.vertices) << c.what;
        std::uint32_t faces = 0;
        for (std::size_t i = 0; i < blended.combinations.size(); ++i) {
            const BoneCombination& combination = blended.combinations[i];
            // Every combination lists as many bones as the mesh has influences, even the second
            // material's, whose vertices all follow bone 1.
            EXPECT_EQ(combination.boneIds.size(), blended.influenceCount);
            // The running total proves that the face ranges follow each other without gaps or
            // overlaps.
            EXPECT_EQ(combination.faceStart, faces);
            faces += combination.faceCount;
            for (std::uint32_t f = combination.faceStart; f < combination.faceStart + combination.faceCount;
                 ++f) {
                // After conversion a face's attribute is the number of its combination; the
                // original material is kept in attribId.
                EXPECT_EQ(blended.mesh->attributes[f], i) << c.what;
                // Both triangles of quad i touch column i, so the smallest x of a face is its
                // quad's number and an index into quadAttributes.
                float left = 1e9f;
                for (int k = 0; k < 3; ++k) {
                    left =
                        std::min(left, blended.mesh->vertices[blended.mesh->indices[3 * f + k]].position.x);
                }
                EXPECT_EQ(combination.attribId, c.quadAttributes[static_cast<std::size_t>(left)]) << c.what;
                for (int k = 0; k < 3; ++k) {
                    const std::uint32_t v = blended.mesh->indices[3 * f + k];
                    // All corners must lie in the combination's own vertex range, which
                    // blendedWeight relies on to find the right bones.
                    EXPECT_GE(v, combination.vertexStart);
                    EXPECT_LT(v, combination.vertexStart + combination.vertexCount);
                    const std::uint32_t column =
                        static_cast<std::uint32_t>(blended.mesh->vertices[v].position.x);
                    EXPECT_NEAR(blendedWeight(blended, v, c.columnBones[column]), 1.0f, 1e-6f) << c.what;
                }
            }
        }
        EXPECT_EQ(faces, 8u);
    }
}

TEST(ConvertToBlendedMesh, FaceWithSixBonesKeepsTheStrongestFourRenormalised) {
    Mesh mesh = strip(1);
    // Only the first triangle stays. Vertex 3 is then in no face, but the skin must still count it
    // to match the mesh.
    mesh.indices.resize(3);
    mesh.attributes.resize(1);
    SkinInfo skin;
    skin.vertexCount = 4;
    // Vertex 0: bones 0..2 at 0.5, 0.3, 0.2; vertex 1: bones 3..5 at 0.6, 0.3, 0.1; vertex 2: bone 0.
    const float weights[6] = {0.5f, 0.3f, 0.2f, 0.6f, 0.3f, 0.1f};
    for (std::uint32_t b = 0; b < 6; ++b) {
        std::vector<std::uint32_t> vertices = {b < 3 ? 0u : 1u};
        std::vector<float> w = {weights[b]};
        // Vertex 2 follows bone 0 alone, which lifts that bone's sum over the face to 0.5 + 1 =
        // 1.5.
        if (b == 0) {
            vertices.push_back(2);
            w.push_back(1);
        }
        skin.bones.push_back(bone(std::string(1, static_cast<char>('A' + b)), vertices, w));
    }
    BlendedMesh blended;
    ASSERT_EQ(convertToBlendedMesh(skin, mesh, 4, blended), S_OK);
    // This is the count before the limit: three bones from vertex 0 and three others from vertex
    // 1.
    EXPECT_EQ(blended.maxFaceInfluences, 6u);
    EXPECT_EQ(blended.limitedFaceCount, 1u);
    EXPECT_EQ(blended.influenceCount, 4u);
    ASSERT_EQ(blended.combinations.size(), 1u);
    // Face sums: B0 1.5, B3 0.6, B1 0.3, B4 0.3, B2 0.2, B5 0.1 -> B0, B1, B3, B4 stay.
    std::vector<std::uint32_t> kept = blended.combinations[0].boneIds;
    // Sorting leaves the order of the places open, so only the set of kept bones is checked.
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept, (std::vector<std::uint32_t>{0, 1, 3, 4}));
    for (std::uint32_t v = 0; v < blended.mesh->vertices.size(); ++v) {
        float sum = 0;
        for (std::uint32_t b : {0u, 1u, 3u, 4u}) {
            sum += blendedWeight(blended, v, b);
        }
        EXPECT_NEAR(sum, 1, 1e-6f);
    }
    // Vertex 0 keeps B0 and B1 only: 0.5 / 0.8 and 0.3 / 0.8.
    for (std::uint32_t v = 0; v < blended.mesh->vertices.size(); ++v) {
        if (blended.mesh->vertices[v].position.x == 0 && blended.mesh->vertices[v].position.y == 0) {
            EXPECT_NEAR(blendedWeight(blended, v, 0), 0.625f, 1e-6f);
            EXPECT_NEAR(blendedWeight(blended, v, 1), 0.375f, 1e-6f);
        }
    }
}

TEST(ConvertToBlendedMesh, WeightsThatDoNotSumToOneAreNormalisedAndZeroWeightsIgnored) {
    const Mesh mesh = strip(1);
    SkinInfo skin;
    skin.vertexCount = 4;
    // Vertex 2, at (1, 0), has a total weight of 1 + 0.5 = 1.5, so its weights become 1 / 1.5 and
    // 0.5 / 1.5. The other vertices already sum to 1.
    skin.bones = {bone("Root", {0, 1, 2, 3}, {1, 1, 1, 1}), bone("Zero", {0, 1}, {0, 0}),
                  bone("Half", {2}, {0.5f})};
    BlendedMesh blended;
    ASSERT_EQ(convertToBlendedMesh(skin, mesh, 4, blended), S_OK);
    EXPECT_EQ(blended.influenceCount, 2u); // the zero-weight bone influences nothing
    for (std::uint32_t v = 0; v < blended.mesh->vertices.size(); ++v) {
        const Vec3 p = blended.mesh->vertices[v].position;
        const bool halfVertex = p.x == 1 && p.y == 0;
        EXPECT_NEAR(blendedWeight(blended, v, 0), halfVertex ? 1 / 1.5f : 1.0f, 1e-6f);
        // Bone ids are positions in skin.bones, so Half keeps id 2 although Zero before it has no
        // influence.
        EXPECT_NEAR(blendedWeight(blended, v, 2), halfVertex ? 0.5f / 1.5f : 0.0f, 1e-6f);
    }
}

TEST(ConvertToBlendedMesh, RefusesMismatchedSkin) {
    const Mesh mesh = strip(1);
    SkinInfo skin;
    // The strip has 4 vertices, so a skin made for 3 does not belong to it.
    skin.vertexCount = 3;
    BlendedMesh blended;
    EXPECT_EQ(convertToBlendedMesh(skin, mesh, 4, blended), E_INVALIDARG);
    // With the count matching again, the limit of 0 bones is the only reason left to refuse.
    skin.vertexCount = 4;
    EXPECT_EQ(convertToBlendedMesh(skin, mesh, 0, blended), E_INVALIDARG);
}

} // namespace
} // namespace tessivo

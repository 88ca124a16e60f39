// Agreement with Assimp as an independent reader of the same files, read with ConvertToLeftHanded so
// that positions and matrices come back as the file holds them. Assimp's matrices are the transpose
// of ours (column vectors), its rotation keys come as (-w, x, y, z), it unrolls vertices per face
// corner and splits meshes per material, and it folds an unnamed child frame that holds a mesh into
// its parent. Frame names and matrices, bone offsets and weights, and animation keys are compared.
#include "xfile_test_support.h"
#include "tests/support/test_models.h"

#include <gtest/gtest.h>

#ifdef TESSIVO_HAVE_ASSIMP
#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#endif

#include <algorithm>
#include <cmath>
#include <iostream>
#include <map>
#include <set>

namespace tessivo::xfile {
namespace {

struct OracleFile {
    const char* path;
};

// GoogleTest finds this by its name and prints the path for a parameter instead of the raw bytes
// of the struct.
void PrintTo(const OracleFile& f, std::ostream* os) {
    *os << f.path;
}

class AssimpOracle : public ::testing::TestWithParam<OracleFile> {};

#ifdef TESSIVO_HAVE_ASSIMP

// The tolerance is relative for values above 1 and absolute below: 1000 may be off by 0.02, while
// 0.001 may be off by 0.00002. Without the floor of 1, coordinates near zero would have to match
// almost exactly.
bool near(float a, float b, float relative = 2e-5f) {
    return std::fabs(a - b) <= relative * std::max(1.0f, std::max(std::fabs(a), std::fabs(b)));
}

float maxTransposedDifference(const Mat4& ours, const aiMatrix4x4& theirs) {
    float worst = 0;
    for (unsigned r = 0; r < 4; ++r) {
        for (unsigned c = 0; c < 4; ++c) {
            // Reads the other matrix with row and column swapped, so our translation in m[3][0]
            // meets theirs in [0][3]. The difference is scaled by our cell's size, but never by
            // less than 1.
            worst = std::max(worst, std::fabs(ours.m[r][c] - theirs[c][r]) /
                                        std::max(1.0f, std::fabs(ours.m[r][c])));
        }
    }
    return worst;
}

// Depth first with the parent before its children, so the first of several nodes with the same
// name wins. compareFrames relies on this when names repeat.
const aiNode* findNode(const aiNode* node, const std::string& name) {
    if (name == node->mName.C_Str()) {
        return node;
    }
    for (unsigned i = 0; i < node->mNumChildren; ++i) {
        if (const aiNode* found = findNode(node->mChildren[i], name)) {
            return found;
        }
    }
    return nullptr;
}

// Gathers the names in a multiset, so a name used twice must occur twice on both sides. Empty
// names and names starting with $ are left out.
void collectNodeNames(const aiNode* node, std::multiset<std::string>& names) {
    const std::string name = node->mName.C_Str();
    if (!name.empty() && name[0] != '$') {
        names.insert(name);
    }
    for (unsigned i = 0; i < node->mNumChildren; ++i) {
        collectNodeNames(node->mChildren[i], names);
    }
}

// Our frame's matrix as Assimp shows it: an unnamed single child holding a mesh is folded into it.
Mat4 foldedTransform(const XFrame& frame) {
    if (frame.children.size() == 1 && frame.children[0].name.empty() && !frame.children[0].meshes.empty()) {
        // With row vectors the child's matrix stands on the left: a vertex goes through the child
        // first and through the frame after it.
        return matrixMultiply(frame.children[0].transform, frame.transform);
    }
    return frame.transform;
}

// Running counts and worst differences of one file, filled by the three compare functions and
// printed at the end of the test. The checks themselves are made value by value, not on these
// totals.
struct Tally {
    std::size_t frames = 0, weights = 0, bones = 0, keys = 0, mirrorKeys = 0;
    float worstMatrix = 0, worstWeight = 0, worstKey = 0;
};

void compareFrames(const XScene& ours, const aiScene& theirs, Tally& tally) {
    std::multiset<std::string> ourNames;
    testing::forEachFrame(ours, [&](const XFrame& frame) {
        if (!frame.name.empty()) {
            ourNames.insert(frame.name);
        }
    });
    std::multiset<std::string> theirNames;
    collectNodeNames(theirs.mRootNode, theirNames);
    // Comparing the names first also covers frames that Assimp lacks: the loop below passes over a
    // frame without a matching node, but its name has already made the two sets differ.
    EXPECT_EQ(ourNames, theirNames);
    testing::forEachFrame(ours, [&](const XFrame& frame) {
        if (frame.name.empty()) {
            return;
        }
        const aiNode* node = findNode(theirs.mRootNode, frame.name);
        if (node == nullptr || testing::findFrame(ours, frame.name) != &frame) {
            return; // duplicate names: only the first is comparable by name
        }
        const float difference = maxTransposedDifference(foldedTransform(frame), node->mTransformation);
        EXPECT_LT(difference, 2e-5f) << "frame " << frame.name;
        tally.worstMatrix = std::max(tally.worstMatrix, difference);
        ++tally.frames;
    });
}

// Maps each of Assimp's unrolled vertices back to the file's vertex index through the faces: Assimp
// makes its meshes from our faces grouped by material (ascending), corner by corner.
std::vector<std::uint32_t> fileVertexOfAssimpVertex(const XMesh& mesh, const aiMesh& split,
                                                    std::uint32_t material) {
    // UINT32_MAX marks a vertex that matched no corner; compareSkins fails on it if a bone weight
    // refers to it.
    std::vector<std::uint32_t> map(split.mNumVertices, UINT32_MAX);
    // Advances only on faces of the wanted material. With face materials {0, 1, 0} and material 0,
    // file faces 0 and 2 pair with split faces 0 and 1.
    unsigned faceIndex = 0;
    for (std::size_t f = 0; f < mesh.faces.size(); ++f) {
        // A mesh without a material list counts as using material 0 throughout, which matches the
        // single 0 that compareSkins puts into its set.
        const std::uint32_t faceMaterial = mesh.faceMaterials.empty() ? 0 : mesh.faceMaterials[f];
        if (faceMaterial != material) {
            continue;
        }
        if (faceIndex >= split.mNumFaces) {
            break;
        }
        const aiFace& face = split.mFaces[faceIndex++];
        for (unsigned k = 0; k < face.mNumIndices; ++k) {
            const aiVector3D& p = split.mVertices[face.mIndices[k]];
            // Corners are matched by position, not by their place in the face, so the result does
            // not depend on the order in which Assimp lists them. Searching only this face keeps
            // vertices elsewhere in the mesh that share the position out of the match.
            for (std::uint32_t corner : mesh.faces[f]) {
                const Vec3& q = mesh.positions[corner];
                if (near(p.x, q.x) && near(p.y, q.y) && near(p.z, q.z)) {
                    map[face.mIndices[k]] = corner;
                    break;
                }
            }
        }
    }
    return map;
}

void compareSkins(const XScene& ours, const aiScene& theirs, Tally& tally) {
    const std::vector<const XMesh*> meshes = testing::allMeshes(ours);
    unsigned next = 0; // Assimp's meshes come in our mesh order, one per used material
    for (const XMesh* mesh : meshes) {
        // The set removes repeats and sorts in ascending order, which is the order of Assimp's
        // split meshes. Face materials {2, 0, 2} give {0, 2}, so this mesh takes up two of them.
        std::set<std::uint32_t> used(mesh->faceMaterials.begin(), mesh->faceMaterials.end());
        if (used.empty()) {
            used.insert(0);
        }
        for (std::uint32_t material : used) {
            // A failed ASSERT leaves only this function; the test then still goes on to the
            // animations.
            ASSERT_LT(next, theirs.mNumMeshes);
            const aiMesh& split = *theirs.mMeshes[next++];
            const std::vector<std::uint32_t> fileVertex = fileVertexOfAssimpVertex(*mesh, split, material);
            // Goes from Assimp's bones and weights to ours, because a split mesh holds the faces
            // of one material only and our skin may also weight vertices outside it.
            for (unsigned b = 0; b < split.mNumBones; ++b) {
                const aiBone& bone = *split.mBones[b];
                const auto skin = std::find_if(
                    mesh->skinWeights.begin(), mesh->skinWeights.end(),
                    [&](const XSkinWeights& s) { return s.transformNodeName == bone.mName.C_Str(); });
                ASSERT_NE(skin, mesh->skinWeights.end()) << "bone " << bone.mName.C_Str();
                const float offsetDifference =
                    maxTransposedDifference(skin->matrixOffset, bone.mOffsetMatrix);
                EXPECT_LT(offsetDifference, 2e-5f) << "offset of bone " << bone.mName.C_Str();
                tally.worstMatrix = std::max(tally.worstMatrix, offsetDifference);
                std::map<std::uint32_t, float> ourWeights;
                for (std::size_t i = 0; i < skin->vertexIndices.size(); ++i) {
                    // Entries for the same vertex are added up: 0.25 and 0.5 for vertex 7 are
                    // compared as 0.75.
                    ourWeights[skin->vertexIndices[i]] += skin->weights[i];
                }
                for (unsigned w = 0; w < bone.mNumWeights; ++w) {
                    // Several unrolled vertices can lead back to one file vertex, and each of them
                    // must carry that vertex's weight. at() throws on an index outside the split
                    // mesh instead of reading past the end.
                    const std::uint32_t vertex = fileVertex.at(bone.mWeights[w].mVertexId);
                    ASSERT_NE(vertex, UINT32_MAX) << "unmatched vertex " << bone.mWeights[w].mVertexId;
                    const auto found = ourWeights.find(vertex);
                    ASSERT_NE(found, ourWeights.end())
                        << "bone " << bone.mName.C_Str() << " vertex " << vertex;
                    const float difference = std::fabs(found->second - bone.mWeights[w].mWeight);
                    EXPECT_LT(difference, 1e-6f) << "bone " << bone.mName.C_Str() << " vertex " << vertex;
                    tally.worstWeight = std::max(tally.worstWeight, difference);
                    ++tally.weights;
                }
                ++tally.bones;
            }
        }
    }
    // The loop stops with a failure when Assimp has too few meshes; this catches the case where it
    // has too many.
    EXPECT_EQ(next, theirs.mNumMeshes);
}

// Returns the first animation for the frame, or null when the set has none.
const XAnimation* findAnimation(const XAnimationSet& set, const std::string& frame) {
    for (const XAnimation& animation : set.animations) {
        if (animation.frameName == frame) {
            return &animation;
        }
    }
    return nullptr;
}

void compareAnimations(const XScene& ours, const aiScene& theirs, Tally& tally) {
    // Must be fatal, because the loop uses Assimp's index to read our animation sets.
    ASSERT_EQ(theirs.mNumAnimations, ours.animationSets.size());
    for (unsigned a = 0; a < theirs.mNumAnimations; ++a) {
        const aiAnimation& animation = *theirs.mAnimations[a];
        const XAnimationSet& set = ours.animationSets[a];
        EXPECT_EQ(set.name, animation.mName.C_Str());
        EXPECT_EQ(set.animations.size(), animation.mNumChannels) << set.name;
        for (unsigned c = 0; c < animation.mNumChannels; ++c) {
            const aiNodeAnim& channel = *animation.mChannels[c];
            const XAnimation* ourAnimation = findAnimation(set, channel.mNodeName.C_Str());
            ASSERT_NE(ourAnimation, nullptr) << set.name << " " << channel.mNodeName.C_Str();
            // Each block holds the keys of one type and is compared with the channel's list for
            // that type. The fatal count checks below come before the indexing, so key k exists on
            // both sides.
            for (const XAnimationKey& block : ourAnimation->keys) {
                const std::size_t count = block.keys.size();
                for (std::size_t k = 0; k < count; ++k) {
                    const XTimedKey& key = block.keys[k];
                    const auto& v = key.values;
                    float difference = 0;
                    if (block.type == XKeyType::Rotation) {
                        ASSERT_EQ(channel.mNumRotationKeys, count);
                        const aiQuatKey& q = channel.mRotationKeys[k];
                        EXPECT_EQ(q.mTime, key.time);
                        // Assimp normalises (tiny_4anim holds (0.707107, 0, 0, 0) keys, which the records
                        // keep as written), and q and -q are one rotation: it sometimes negates a key.
                        const float norm = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2] + v[3] * v[3]);
                        // The w term is added and the others subtracted because Assimp's w has the
                        // opposite sign. For the key (0.707107, 0, 0, 0), s is 1.41421 and s *
                        // v[0] is 1, so an Assimp w of -1 gives a difference of 0.
                        const auto apart = [&](float sign) {
                            const float s = sign / norm;
                            return std::max(
                                {std::fabs(q.mValue.w + s * v[0]), std::fabs(q.mValue.x - s * v[1]),
                                 std::fabs(q.mValue.y - s * v[2]), std::fabs(q.mValue.z - s * v[3])});
                        };
                        // The smaller of the two distances counts, so either sign of the same
                        // rotation is accepted.
                        difference = std::min(apart(1), apart(-1));
                    } else if (block.type == XKeyType::Scale || block.type == XKeyType::Position) {
                        const bool scale = block.type == XKeyType::Scale;
                        ASSERT_EQ(scale ? channel.mNumScalingKeys : channel.mNumPositionKeys, count);
                        const aiVectorKey& t = scale ? channel.mScalingKeys[k] : channel.mPositionKeys[k];
                        EXPECT_EQ(t.mTime, key.time);
                        // The largest component error is divided by the sum of the key's absolute
                        // components, but by at least 1. A position of (300, 400, 300) may thus be
                        // off by 0.1 under the 1e-4 limit below.
                        difference = std::max({std::fabs(t.mValue.x - v[0]), std::fabs(t.mValue.y - v[1]),
                                               std::fabs(t.mValue.z - v[2])}) /
                                     std::max(1.0f, std::fabs(v[0]) + std::fabs(v[1]) + std::fabs(v[2]));
                    } else {
                        // Assimp splits a matrix key into scaling, rotation and translation.
                        ASSERT_EQ(channel.mNumPositionKeys, count);
                        // A matrix key is checked against two lists of the channel, positions and
                        // rotations, so both must have one entry per key.
                        ASSERT_EQ(channel.mNumRotationKeys, count);
                        Mat4 m;
                        // Fills the matrix row by row from the flat list of values, which puts the
                        // translation into the last row.
                        std::copy(v.begin(), v.end(), &m.m[0][0]);
                        Vec3 s, t;
                        Quat r;
                        ASSERT_TRUE(matrixDecompose(m, s, r, t));
                        const aiVectorKey& tk = channel.mPositionKeys[k];
                        EXPECT_EQ(tk.mTime, key.time);
                        const float span = std::max(1.0f, std::fabs(t.x) + std::fabs(t.y) + std::fabs(t.z));
                        difference = std::max({std::fabs(tk.mValue.x - t.x), std::fabs(tk.mValue.y - t.y),
                                               std::fabs(tk.mValue.z - t.z)}) /
                                     span;
                        // Assimp decomposes the transposed matrix into our quaternion itself (up to sign).
                        // A mirroring matrix has no rotation to compare: tiny_4anim's Wave holds such keys.
                        const float det = m.m[0][0] * (m.m[1][1] * m.m[2][2] - m.m[1][2] * m.m[2][1]) -
                                          m.m[0][1] * (m.m[1][0] * m.m[2][2] - m.m[1][2] * m.m[2][0]) +
                                          m.m[0][2] * (m.m[1][0] * m.m[2][1] - m.m[1][1] * m.m[2][0]);
                        // The determinant of the upper 3 x 3 part is negative for a mirroring
                        // matrix: a scale of (-1, 1, 1) gives -1, while a uniform scale of 2 gives
                        // 8. Zero also takes the other branch.
                        if (det > 0) {
                            const aiQuaternion& q = channel.mRotationKeys[k].mValue;
                            // For unit quaternions the absolute dot product is 1 when both
                            // describe the same rotation, whatever their signs. It falls with the
                            // cosine of half the angle between them, so the 1e-4 limit allows
                            // about 1.6 degrees.
                            const float alignment = std::fabs(q.w * r.w + q.x * r.x + q.y * r.y + q.z * r.z);
                            difference = std::max(difference, std::fabs(1.0f - alignment));
                        } else {
                            ++tally.mirrorKeys;
                        }
                    }
                    // One limit serves all key types, because each branch has already scaled its
                    // difference.
                    EXPECT_LT(difference, 1e-4f)
                        << set.name << " " << channel.mNodeName.C_Str() << " key " << k;
                    tally.worstKey = std::max(tally.worstKey, difference);
                    ++tally.keys;
                }
            }
        }
    }
}

TEST_P(AssimpOracle, AgreesOnFramesSkinsAndKeys) {
    // Stands in the test body itself because a skip works by returning from the function it is in.
    TESSIVO_SKIP_WITHOUT_MODEL(GetParam().path);
    const std::vector<std::uint8_t> bytes = testing::readModelFile(GetParam().path);
    ASSERT_FALSE(bytes.empty());
    XScene ours;
    std::string error;
    ASSERT_EQ(parseXFile(bytes.data(), bytes.size(), ours, &error), xOk) << error;
    Assimp::Importer importer;
    // There is no file name to go by in memory, so the last argument, the extension x, tells
    // Assimp which format to try. The importer owns the returned scene and must outlive all the
    // comparisons.
    const aiScene* theirs =
        importer.ReadFileFromMemory(bytes.data(), bytes.size(), aiProcess_ConvertToLeftHanded, "x");
    ASSERT_NE(theirs, nullptr) << importer.GetErrorString();
    Tally tally;
    compareFrames(ours, *theirs, tally);
    compareSkins(ours, *theirs, tally);
    compareAnimations(ours, *theirs, tally);
    // Printed even after failed comparisons, so the worst values show how far a file is from the
    // limits.
    std::cout << GetParam().path << ": " << tally.frames << " frame matrices (worst relative "
              << tally.worstMatrix << "), " << tally.bones << " bones with " << tally.weights
              << " weights (worst " << tally.worstWeight << "), " << tally.keys << " keys (worst "
              << tally.worstKey << ", " << tally.mirrorKeys
              << " mirroring matrix keys compared by translation only)\n";
}

#else

// Has the same suite and test name as the full version, so the instantiations below work in both
// builds and the tests show up as skipped instead of vanishing.
TEST_P(AssimpOracle, AgreesOnFramesSkinsAndKeys) {
    GTEST_SKIP() << "Assimp was not found";
}

#endif

// Each path becomes a test of its own, numbered by its place in the list, so an insertion in the
// middle renumbers those after it. Text, binary and compressed variants of the cube must all pass
// the same comparison.
INSTANTIATE_TEST_SUITE_P(
    SharedModels, AssimpOracle,
    ::testing::Values(OracleFile{"assimp/Testwuson.X"}, OracleFile{"assimp/anim_test.x"},
                      OracleFile{"assimp/test_cube_text.x"}, OracleFile{"assimp/test_cube_binary.x"},
                      OracleFile{"assimp/test_cube_compressed.x"},
                      OracleFile{"assimp/kwxport_test_cubewithvcolors.x"}, OracleFile{"assimp/test.x"},
                      OracleFile{"assimp/fromtruespace_bin32.x"}, OracleFile{"dxsdk/tiny_4anim.x"},
                      OracleFile{"dxsdk/Tiny/tiny.x"}, OracleFile{"dxsdk/bat.x"},
                      OracleFile{"dxsdk/bat_bin.x"}, OracleFile{"dxsdk/Tiger/tiger.x"},
                      OracleFile{"dxsdk/misc/sphere0.x"}, OracleFile{"crafted/Z_convention_probe.x"}));

// The package's three-mesh animated figure, and generated skinned figures in every encoding.
INSTANTIATE_TEST_SUITE_P(
    PackageAndGenerated, AssimpOracle,
    ::testing::Values(OracleFile{"assimp/BCN_Epileptic.X"}, OracleFile{"generated/figure.text"},
                      OracleFile{"generated/figure.binary"}, OracleFile{"generated/figure.tzip"},
                      OracleFile{"generated/figure.bzip"}, OracleFile{"generated/figure.text64"},
                      OracleFile{"generated/figure.binary64"}));

} // namespace
} // namespace tessivo::xfile

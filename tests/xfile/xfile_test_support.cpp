/*
 * Turns a model name into bytes, either generated in memory or read from disk, feeds them to
 * parseXFile, and gives tests ways to search and check the scene that comes out. The searches all
 * rest on one walk that visits a parent before its children, so the order of frames and meshes is
 * the same wherever a test relies on it. Nothing is cached between calls: a model is read or
 * generated anew each time. Returned frame and mesh pointers belong to the scene and last only as
 * long as it stays unchanged.
 */
#include "xfile_test_support.h"

#include "tests/support/test_models.h"
#include "tools/modelgen/figure_generator.h"
#include "tools/modelgen/model_files.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace tessivo::xfile::testing {

namespace {

// "generated/figure.ENCODING": a skinned figure with several animation sets (one partial), three
// materials and a DDS texture; "generated/small.ENCODING": a small one for exhaustive damage.
std::vector<std::uint8_t> generatedModel(const std::string& name) {
    const std::size_t dot = name.find('.');
    modelgen::XEncoding encoding;
    // Text after the first dot names the encoding: "generated/small.tzip64" asks for tzip64. The
    // missing dot has to be tested first, since npos + 1 wraps to 0 and the whole name would be
    // taken as the encoding.
    if (dot == std::string::npos || !modelgen::parseEncodingName(name.substr(dot + 1), encoding)) {
        // Empty bytes stand for an unknown name, which parseModelFile reports as unreadable.
        return {};
    }
    modelgen::FigureSpec spec;
    if (name.substr(0, dot) == "generated/figure") {
        spec.vertices = 600;
        spec.bones = 12;
        spec.influences = 4;
        spec.animationSets = 3;
        spec.partialLastSet = true;
        spec.materials = 3;
        spec.ddsTexture = true;
    } else if (name.substr(0, dot) == "generated/small") {
        // Kept small because the damage tests parse the file once for each possible length.
        // Settings not named here keep the defaults of FigureSpec.
        spec.vertices = 32;
        spec.bones = 3;
        spec.animationSets = 2;
        spec.keys = 3;
        spec.materials = 1;
    } else {
        return {};
    }
    return modelgen::encodeModel(modelgen::generateFigure(spec).model, encoding);
}

} // namespace

std::vector<std::uint8_t> readModelFile(const std::string& relativePath) {
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    if (relativePath.rfind("generated/", 0) == 0) {
        return generatedModel(relativePath);
    }
    // Binary mode keeps line ends and control bytes as they are on platforms that translate text.
    // A file that can't be opened gives an empty vector, not an exception.
    std::ifstream file(tessivo::test::findModel(relativePath), std::ios::binary);
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(file)),
                                     std::istreambuf_iterator<char>());
}

std::int32_t parseModelFile(const std::string& relativePath, XScene& scene, std::string& error) {
    const std::vector<std::uint8_t> bytes = readModelFile(relativePath);
    // Gives a missing model its own message and leaves the scene untouched, so it isn't mistaken
    // for a file the parser refused.
    if (bytes.empty()) {
        error = "cannot read " + relativePath;
        return xErrorFail;
    }
    return parseXFile(bytes.data(), bytes.size(), scene, &error);
}

// Adds no header, so the text must bring its own. The length comes from the string, so a zero byte
// doesn't end the input.
std::int32_t parseText(const std::string& text, XScene& scene, std::string& error) {
    return parseXFile(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), scene, &error);
}

namespace {
void walk(const XFrame& frame, const std::function<void(const XFrame&)>& visit) {
    // Visiting before descending gives depth-first order with parents first. The recursion goes as
    // deep as the frames are nested.
    visit(frame);
    for (const XFrame& child : frame.children) {
        walk(child, visit);
    }
}
} // namespace

void forEachFrame(const XScene& scene, const std::function<void(const XFrame&)>& visit) {
    for (const XFrame& root : scene.rootFrames) {
        walk(root, visit);
    }
}

const XFrame* findFrame(const XScene& scene, const std::string& name) {
    const XFrame* found = nullptr;
    forEachFrame(scene, [&](const XFrame& frame) {
        // The walk can't be stopped, so the null test keeps the first match and ignores later
        // frames of the same name. An empty name finds the first unnamed frame.
        if (found == nullptr && frame.name == name) {
            found = &frame;
        }
    });
    return found;
}

// Frame meshes come first in walk order, then the top-level ones. Expected tables are matched by
// position, so this order must hold.
std::vector<const XMesh*> allMeshes(const XScene& scene) {
    std::vector<const XMesh*> meshes;
    forEachFrame(scene, [&](const XFrame& frame) {
        for (const XMesh& mesh : frame.meshes) {
            meshes.push_back(&mesh);
        }
    });
    for (const XMesh& mesh : scene.topLevelMeshes) {
        meshes.push_back(&mesh);
    }
    return meshes;
}

} // namespace tessivo::xfile::testing

#include <gtest/gtest.h>

namespace tessivo::xfile::testing {

void expectConsistentRecords(const XScene& scene) {
    for (const XMesh* mesh : allMeshes(scene)) {
        const std::size_t vertices = mesh->positions.size();
        for (const auto& face : mesh->faces) {
            // From here on the checks are fatal, but they end only this function, and the caller
            // carries on.
            ASSERT_GE(face.size(), 3u);
            for (std::uint32_t index : face) {
                ASSERT_LT(index, vertices);
            }
        }
        // Normals are optional. When present, their faces run parallel to the mesh faces with the
        // same corner counts, so corner c of face f finds its normal in the same place, through an
        // index into a separate list.
        if (!mesh->normalFaces.empty()) {
            ASSERT_EQ(mesh->normalFaces.size(), mesh->faces.size());
            for (std::size_t f = 0; f < mesh->faces.size(); ++f) {
                ASSERT_EQ(mesh->normalFaces[f].size(), mesh->faces[f].size());
                for (std::uint32_t index : mesh->normalFaces[f]) {
                    ASSERT_LT(index, mesh->normals.size());
                }
            }
        }
        ASSERT_TRUE(mesh->textureCoords.empty() || mesh->textureCoords.size() == vertices);
        ASSERT_TRUE(mesh->vertexColors.empty() || mesh->vertexColors.size() == vertices);
        ASSERT_TRUE(mesh->faceMaterials.empty() || mesh->faceMaterials.size() == mesh->faces.size());
        for (std::uint32_t material : mesh->faceMaterials) {
            // With no materials the limit becomes 1, so index 0 is still allowed. With three
            // materials, 0 to 2 pass.
            ASSERT_LT(material, std::max<std::size_t>(1, mesh->materials.size()));
        }
        for (const XSkinWeights& skin : mesh->skinWeights) {
            ASSERT_EQ(skin.vertexIndices.size(), skin.weights.size());
            for (std::uint32_t index : skin.vertexIndices) {
                ASSERT_LT(index, vertices);
            }
        }
    }
    for (const XAnimationSet& set : scene.animationSets) {
        for (const XAnimation& animation : set.animations) {
            for (const XAnimationKey& block : animation.keys) {
                // Four values for a rotation, sixteen for a matrix and three for the remaining
                // types. A new key type of another size would need its own case here.
                const std::size_t expected = block.type == XKeyType::Rotation ? 4
                                             : block.type == XKeyType::Matrix ? 16
                                                                              : 3;
                for (const XTimedKey& key : block.keys) {
                    ASSERT_EQ(key.values.size(), expected);
                }
            }
        }
    }
}

} // namespace tessivo::xfile::testing

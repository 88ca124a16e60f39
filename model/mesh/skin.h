#pragma once
// Skin info (bones with offsets and vertex weights) and the conversion of a skinned mesh into a
// blended mesh: faces grouped into bone combinations of at most influenceCount bones each, each
// combination one subset drawn with that many world matrices.
#include "common/math/math3d.h"
#include "model/mesh/hresult.h"
#include "model/mesh/mesh.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tessivo {

// One bone: the frame it follows, its offset matrix (mesh space to bone space) and the vertices
// it moves with their weights (parallel arrays).
struct SkinBone {
    std::string name;
    Mat4 offset;
    std::vector<std::uint32_t> vertices;
    std::vector<float> weights;
};

// The skin of one mesh: its bones, in file order, over a mesh of vertexCount vertices.
struct SkinInfo {
    std::uint32_t vertexCount = 0;
    std::vector<SkinBone> bones;
};

// The bone id of an empty place in a combination.
inline constexpr std::uint32_t unusedBone = 0xFFFFFFFFu;

// The most matrices our device blends per vertex.
inline constexpr std::uint32_t deviceBlendMatrices = 4;

// One bone combination: its material, its faces and vertices in the blended mesh, and the bone in
// each of its influenceCount places (unusedBone for an empty place).
struct BoneCombination {
    std::uint32_t attribId = 0;
    std::uint32_t faceStart = 0;
    std::uint32_t faceCount = 0;
    std::uint32_t vertexStart = 0;
    std::uint32_t vertexCount = 0;
    std::vector<std::uint32_t> boneIds;
};

// Result of convertToBlendedMesh. mesh subset i (attribute id i) is combination i.
struct BlendedMesh {
    std::shared_ptr<Mesh> mesh;
    std::uint32_t influenceCount = 0; // places per combination (1 to the limit)
    std::vector<BoneCombination> combinations;
    std::uint32_t limitedFaceCount = 0;  // faces that had more bones than the limit
    std::uint32_t maxFaceInfluences = 0; // bones on the most influenced face, before limiting
};

// Number of bones with a weight above zero on the most influenced vertex.
std::uint32_t maxVertexInfluences(const SkinInfo& skin);

// Converts a skinned mesh into a blended mesh whose combinations use at most maxInfluences bones.
// Faces are taken in attribute order, each into the first combination of its attribute whose bone
// set can take its bones; a vertex used by several combinations is copied into each. A face influenced by
// more bones than the limit keeps its strongest ones. Per vertex, the weights of the combination's bones are
// renormalised to sum to 1 and stored in the order of the places. E_INVALIDARG when the skin's
// vertex count differs from the mesh's or maxInfluences is 0.
HRESULT convertToBlendedMesh(const SkinInfo& skin, const Mesh& source, std::uint32_t maxInfluences,
                             BlendedMesh& out);

} // namespace tessivo

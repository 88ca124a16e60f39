#pragma once
// Triangle meshes in CPU memory: vertices with the components the file gave, 32-bit indices, one
// attribute id (material index or bone-combination index) per face. A mesh is built on any thread
// and turned into a GPU mesh on the drawing thread.
#include "common/math/math3d.h"
#include "common/result/result.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace tessivo {

// Components a mesh's vertices carry (bit set, like an FVF code; 0 means "no known layout").
enum VertexComponents : std::uint32_t {
    vertexPosition = 1u << 0,
    vertexNormal = 1u << 1,
    vertexDiffuse = 1u << 2,
    vertexTexCoord = 1u << 3,
};

// One vertex. Components the mesh does not carry hold their defaults. blendWeights holds the
// first (influenceCount - 1) weights of a blended mesh, in the order of its combination's bone
// places; the last place's weight is 1 minus their sum.
struct MeshVertex {
    Vec3 position;
    Vec3 normal;
    std::uint32_t diffuse = 0xFFFFFFFFu; // 0xAARRGGBB
    float uv[2] = {0, 0};
    float blendWeights[3] = {0, 0, 0};
};

// One run of faces that share an attribute id (a subset), after sorting by attribute.
struct AttributeRange {
    std::uint32_t attributeId = 0;
    std::uint32_t faceStart = 0;
    std::uint32_t faceCount = 0;
    std::uint32_t vertexStart = 0;
    std::uint32_t vertexCount = 0;
};

// A triangle mesh.
struct Mesh {
    std::uint32_t components = 0;       // VertexComponents of the vertices
    std::uint32_t blendWeightCount = 0; // weights per vertex that take part (0 to 3)
    bool softwareProcessing = false;    // needs more matrices than the device blends
    std::vector<MeshVertex> vertices;
    std::vector<std::uint32_t> indices;         // 3 per face
    std::vector<std::uint32_t> attributes;      // one per face
    std::vector<AttributeRange> attributeTable; // set for blended meshes (faces already sorted)
};

// Number of faces of a mesh.
inline std::uint32_t faceCount(const Mesh& mesh) {
    return static_cast<std::uint32_t>(mesh.attributes.size());
}

// A copy of mesh with its vertex components set to components (new components take defaults).
std::shared_ptr<Mesh> cloneMesh(const Mesh& mesh, std::uint32_t components);

// Sets every vertex normal to the normalised sum of the (area-weighted) normals of the faces that
// use the vertex; a vertex no face uses, or whose faces cancel, gets (0, 0, 0). Adds vertexNormal.
void computeNormals(Mesh& mesh);

// Face adjacency: for face f, entries 3f..3f+2 name the face across edge (corner k, corner k+1),
// or 0xFFFFFFFF. Vertices with equal positions count as one point.
std::vector<std::uint32_t> computeAdjacency(const Mesh& mesh);

// Faces sorted stably by attribute id, with the attribute table of the sorted order: what a GPU
// mesh is built from. faceOrder[i] is the original index of sorted face i.
struct SortedFaces {
    std::vector<std::uint32_t> indices;
    std::vector<AttributeRange> table;
    std::vector<std::uint32_t> faceOrder;
};

// Sorts a mesh's faces by attribute (the mesh's own table is used as it is when it has one).
SortedFaces sortFacesByAttribute(const Mesh& mesh);

// The faceOrder of sortFacesByAttribute alone.
std::vector<std::uint32_t> faceOrderByAttribute(const Mesh& mesh);

// Bounding sphere of points as D3DX computes it: centre = average of the positions, radius =
// largest distance from the centre. E_INVALIDARG for no points.
HRESULT computeBoundingSphere(const Vec3* positions, std::size_t count, Vec3& centre, float& radius);

// The same over a mesh's vertex positions.
HRESULT computeBoundingSphere(const Mesh& mesh, Vec3& centre, float& radius);

} // namespace tessivo

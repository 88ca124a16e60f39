/*
 * Converts a CPU mesh into the vertex, index and attribute layout that drawing uses. Vertices keep
 * their order; only the faces are regrouped, so the sorted indices still refer to the right
 * vertices.
 */
#include "model/gpu_mesh.h"

namespace tessivo {

std::unique_ptr<GfxMesh> makeGfxMesh(const Mesh& mesh) {
    auto out = std::make_unique<GfxMesh>();
    out->vertices.reserve(mesh.vertices.size());
    for (const MeshVertex& v : mesh.vertices) {
        GfxVertex g{};
        g.position[0] = v.position.x;
        g.position[1] = v.position.y;
        g.position[2] = v.position.z;
        for (int j = 0; j < 3; ++j) {
            // Weights beyond the mesh's count are zeroed: with a count of 1, entry 0 is kept and
            // entries 1 and 2 become 0.
            g.blendWeights[j] =
                static_cast<std::uint32_t>(j) < mesh.blendWeightCount ? v.blendWeights[j] : 0.0f;
        }
        for (int j = 0; j < 4; ++j) {
            g.blendIndices[j] = static_cast<std::uint8_t>(j);
        }
        g.normal[0] = v.normal.x;
        g.normal[1] = v.normal.y;
        g.normal[2] = v.normal.z;
        // A mesh without vertex colours gets opaque white, which leaves a colour multiplied by it
        // unchanged.
        g.diffuse = (mesh.components & vertexDiffuse) ? v.diffuse : 0xFFFFFFFFu;
        g.uv[0] = v.uv[0];
        g.uv[1] = v.uv[1];
        out->vertices.push_back(g);
    }
    SortedFaces sorted = sortFacesByAttribute(mesh);
    out->indices = std::move(sorted.indices);
    for (const AttributeRange& range : sorted.table) {
        out->attributeTable.push_back(GfxAttributeRange{range.attributeId, range.faceStart, range.faceCount});
    }
    return out;
}

} // namespace tessivo

#pragma once
// Small meshes for the drawing tests.
#include "platform/gfx/mesh.h"

#include <cstdint>

namespace tessivo::testing {

// A vertex with the given position, first blend weight, normal and colour.
inline GfxVertex makeVertex(float x, float y, float z, float u, float v, float weight0, const float normal[3],
                            std::uint32_t diffuse) {
    GfxVertex vertex{};
    vertex.position[0] = x;
    vertex.position[1] = y;
    vertex.position[2] = z;
    vertex.blendWeights[0] = weight0;
    vertex.blendWeights[1] = 0.9f; // never used with two matrices: the last takes 1 - w0
    vertex.blendWeights[2] = 0.7f;
    for (int i = 0; i < 3; ++i)
        vertex.normal[i] = normal[i];
    vertex.diffuse = diffuse;
    vertex.uv[0] = u;
    vertex.uv[1] = v;
    return vertex;
}

// A rectangle in the plane z from (left, bottom) to (right, top), one subset (attribute 0) of two
// faces; uv (0, 0) at its top-left corner.
inline void makeQuad(GfxMesh& mesh, float left, float bottom, float right, float top, float z,
                     const float normal[3], std::uint32_t diffuse = 0xFFFFFFFFu) {
    mesh.vertices = {
        makeVertex(left, top, z, 0, 0, 1, normal, diffuse),
        makeVertex(right, top, z, 1, 0, 1, normal, diffuse),
        makeVertex(left, bottom, z, 0, 1, 1, normal, diffuse),
        makeVertex(right, bottom, z, 1, 1, 1, normal, diffuse),
    };
    mesh.indices = {0, 1, 2, 2, 1, 3};
    mesh.attributeTable = {{0, 0, 2}};
    invalidateMeshBuffers(mesh);
}

// A horizontal strip from x = -1 to 1 (columns + 1 vertex pairs) of half-height `halfHeight`
// around y = 0 at depth z; blend weight 0 runs from 0 at the left end to 1 at the right end.
inline void makeBlendStrip(GfxMesh& mesh, int columns, float halfHeight, float z) {
    const float normal[3] = {0, 0, -1};
    mesh.vertices.clear();
    mesh.indices.clear();
    for (int i = 0; i <= columns; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(columns);
        const float x = -1.0f + 2.0f * t;
        mesh.vertices.push_back(makeVertex(x, halfHeight, z, t, 0, t, normal, 0xFFFFFFFFu));
        mesh.vertices.push_back(makeVertex(x, -halfHeight, z, t, 1, t, normal, 0xFFFFFFFFu));
    }
    for (int i = 0; i < columns; ++i) {
        const std::uint32_t a = static_cast<std::uint32_t>(2 * i);
        mesh.indices.insert(mesh.indices.end(), {a, a + 2, a + 1, a + 1, a + 2, a + 3});
    }
    mesh.attributeTable = {{0, 0, static_cast<std::uint32_t>(2 * columns)}};
    invalidateMeshBuffers(mesh);
}

} // namespace tessivo::testing

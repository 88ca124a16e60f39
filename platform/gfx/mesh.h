#pragma once
// Meshes: vertices, 32-bit triangle indices and an attribute table kept in CPU memory (so loading
// threads can build them); the GL buffers are made on the first draw on the GL thread.
#include "platform/gfx/device.h"
#include "common/result/result.h"
#include "platform/gfx/skinned_stream.h"
#include "platform/gfx/vertex.h"

#include <epoxy/gl.h>

#include <cstdint>
#include <vector>

namespace tessivo {

// One run of faces drawn as one subset: faces faceStart .. faceStart + faceCount - 1.
struct GfxAttributeRange {
    std::uint32_t attribId = 0;
    std::uint32_t faceStart = 0;
    std::uint32_t faceCount = 0;
};

// A mesh. Owned by its holder; the GL buffers go with it (drop it on the GL thread once drawn).
struct GfxMesh {
    std::vector<GfxVertex> vertices;
    std::vector<std::uint32_t> indices;            // three per face
    std::vector<GfxAttributeRange> attributeTable; // per subset
    GLuint vertexArray = 0;
    GLuint vertexBuffer = 0;
    GLuint indexBuffer = 0;
    bool buffersCurrent = false; // the GL buffers hold the CPU data
    GfxSkinnedStream stream;     // made on the first streamSubset

    GfxMesh() = default;
    GfxMesh(const GfxMesh&) = delete;
    GfxMesh& operator=(const GfxMesh&) = delete;
    GfxMesh(GfxMesh&& other) noexcept;
    GfxMesh& operator=(GfxMesh&& other) noexcept;
    ~GfxMesh();
};

// Draws the faces of every attribute range whose attribId equals `subset`, with the current
// effect pass's program when one is active, else with the fixed-function path. Fails when the
// device is not loaded or the subset's faces reach past the index data.
HRESULT drawSubset(GfxDevice& device, GfxMesh& mesh, std::uint32_t subset);

// Uploads the CPU data when the GL buffers do not hold it; fails, uploading nothing, when an index
// reaches past the vertices.
HRESULT prepareMeshBuffers(GfxMesh& mesh);

// True when every attribute range of `subset` lies inside the mesh's faces.
bool subsetFacesInside(const GfxMesh& mesh, std::uint32_t subset);

// Points the enabled vertex attributes of the bound vertex array at GfxVertex data in the bound
// GL_ARRAY_BUFFER.
void setMeshVertexAttributes();

// Marks the CPU data as changed, so the next draw refreshes the GL buffers.
void invalidateMeshBuffers(GfxMesh& mesh);

// Releases the GL buffers (they are made again on the next draw). GL thread only.
void releaseMeshBuffers(GfxMesh& mesh);

} // namespace tessivo

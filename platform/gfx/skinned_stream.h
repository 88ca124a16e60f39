#pragma once
// Vertices blended once and drawn by several passes. Every attribute range of a mesh gets slots of
// its own in a transform-feedback buffer, one per distinct vertex of its faces, and the range's faces
// are renumbered to those slots. A vertex shared by two ranges is blended once for each, with each
// range's matrices, as drawing every range straight from the mesh does.
#include "common/result/result.h"
#include "platform/gfx/device.h"

#include <epoxy/gl.h>

#include <cstdint>
#include <span>
#include <vector>

namespace tessivo {

struct GfxMesh;

// The slots of one attribute range: slots firstSlot .. firstSlot + slotCount - 1.
struct GfxSlotRange {
    std::uint32_t firstSlot = 0;
    std::uint32_t slotCount = 0;
};

// One captured vertex: the blended position (all four components), the blended normal and the
// texture coordinate. The feedback pass writes s_position, s_normal, s_uv in this order.
struct GfxStreamedVertex {
    float position[4];
    float normal[3];
    float uv[2];
};
static_assert(sizeof(GfxStreamedVertex) == 36, "GfxStreamedVertex must stay tightly packed");

struct GfxSkinnedStream {
    std::vector<std::uint32_t> slotVertices; // per slot: the mesh vertex blended into it
    std::vector<std::uint32_t> faceSlots;    // three per face, in the mesh's face order
    std::vector<GfxSlotRange> slotRanges;    // per attribute range, in table order
    std::vector<float> blendedWith;          // the caller's record of what the slots hold
    GLuint sourceArray = 0;   // the mesh's vertices, read slot by slot
    GLuint slotIndexBuffer = 0;
    GLuint streamArray = 0;   // the captured vertices, read through faceSlots
    GLuint streamBuffer = 0;
    GLuint faceBuffer = 0;
    bool built = false;
};

// With a feedback pass of an effect active, blends the vertices of every attribute range of
// `subset` into their slots. Fails when the device is not loaded, no pass is active or the mesh's
// faces reach past its data.
HRESULT streamSubset(GfxDevice& device, GfxMesh& mesh, std::uint32_t subset);

// Draws the faces of each listed subset in turn from their slots with the active effect pass, whose
// vertex shader reads a_position (vec4), a_normal and a_uv as captured. Face runs that follow each
// other in the mesh go in one draw call: the same faces in the same order, so the same pixels.
// Fails like drawSubset; a subset whose faces reach past the mesh's is left out and the rest drawn.
HRESULT drawStreamedSubsets(GfxDevice& device, GfxMesh& mesh, std::span<const std::uint32_t> subsets);

// What the slots were last blended with, as the caller recorded it (empty: nothing yet, or the
// mesh changed since).
const std::vector<float>& streamBlendedWith(const GfxMesh& mesh);
void setStreamBlendedWith(GfxMesh& mesh, std::vector<float> record);

// Releases the stream's GL objects and tables (made again on the next use). GL thread only.
void releaseSkinnedStream(GfxSkinnedStream& stream);

} // namespace tessivo

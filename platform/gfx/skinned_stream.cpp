/*
 * Blends a mesh's vertices once on the GPU and draws the captured results afterwards. Each
 * attribute range gets a contiguous run of slots, one per distinct vertex it uses, and a copy of
 * its faces renumbered to those slots. streamSubset draws the slots as points through the active
 * pass and captures the outputs into the stream buffer; drawStreamedSubsets then draws triangles
 * from that buffer, so a subset must be streamed before it is drawn. Both go through
 * prepareStream, which builds the tables and buffers when needed. The blendedWith record is kept
 * for the caller and is emptied on a rebuild.
 */
#include "platform/gfx/skinned_stream.h"

#include "platform/gfx/gl_program.h"
#include "platform/gfx/mesh.h"

#include <cstddef>
#include <limits>
#include <utility>

namespace tessivo {
namespace {

// Marks a vertex that has no slot yet in the range being processed.
constexpr std::uint32_t kNoSlot = std::numeric_limits<std::uint32_t>::max();

const void* byteOffset(std::size_t bytes) {
    return reinterpret_cast<const void*>(bytes);
}

// Slots and renumbered faces for every attribute range. A range reaching past the faces gets no
// slots (drawing it fails, as drawSubset does).
void buildSlotTables(const GfxMesh& mesh, GfxSkinnedStream& stream) {
    const std::size_t faceTotal = mesh.indices.size() / 3;
    stream.slotVertices.clear();
    stream.slotRanges.clear();
    // Runs parallel to mesh.indices, so a range's faceStart addresses the renumbered faces too.
    // Indices outside the valid ranges keep 0.
    stream.faceSlots.assign(mesh.indices.size(), 0);
    std::vector<std::uint32_t> slotOf(mesh.vertices.size(), kNoSlot);
    for (const GfxAttributeRange& range : mesh.attributeTable) {
        GfxSlotRange slots;
        slots.firstSlot = static_cast<std::uint32_t>(stream.slotVertices.size());
        if (static_cast<std::size_t>(range.faceStart) + range.faceCount <= faceTotal) {
            const std::size_t begin = static_cast<std::size_t>(range.faceStart) * 3;
            const std::size_t end = begin + static_cast<std::size_t>(range.faceCount) * 3;
            for (std::size_t i = begin; i < end; ++i) {
                const std::uint32_t vertex = mesh.indices[i];
                // A vertex gets its slot at first use. In a first range with indices 5 7 9, 9 7 2,
                // the slots hold vertices 5 7 9 2 and the faces become 0 1 2, 2 1 3.
                if (slotOf[vertex] == kNoSlot) {
                    slotOf[vertex] = static_cast<std::uint32_t>(stream.slotVertices.size());
                    stream.slotVertices.push_back(vertex);
                }
                stream.faceSlots[i] = slotOf[vertex];
            }
        }
        slots.slotCount = static_cast<std::uint32_t>(stream.slotVertices.size()) - slots.firstSlot;
        // Forgetting this range's vertices gives a vertex shared with another range a separate
        // slot there, so each range's slots stay contiguous and can be captured on their own. Only
        // touched entries are reset, which avoids clearing the whole table per range.
        for (std::uint32_t s = slots.firstSlot; s < slots.firstSlot + slots.slotCount; ++s)
            slotOf[stream.slotVertices[s]] = kNoSlot;
        // Pushed for a range without slots as well, because streamSubset looks up slotRanges by
        // the attribute table's position.
        stream.slotRanges.push_back(slots);
    }
}

void setStreamedAttribute(GLuint location, GLint size, std::size_t offset) {
    glEnableVertexAttribArray(location);
    glVertexAttribPointer(location, size, GL_FLOAT, GL_FALSE, sizeof(GfxStreamedVertex), byteOffset(offset));
}

// Sets up two vertex arrays: sourceArray fetches mesh vertices in slot order for the capture, and
// streamArray fetches captured vertices by renumbered face. Needs the mesh's vertex buffer to
// exist and the slot tables to be built.
void uploadStream(GfxMesh& mesh) {
    GfxSkinnedStream& stream = mesh.stream;
    if (stream.sourceArray == 0) {
        glGenVertexArrays(1, &stream.sourceArray);
        glGenVertexArrays(1, &stream.streamArray);
        glGenBuffers(1, &stream.slotIndexBuffer);
        glGenBuffers(1, &stream.streamBuffer);
        glGenBuffers(1, &stream.faceBuffer);
    }
    glBindVertexArray(stream.sourceArray);
    glBindBuffer(GL_ARRAY_BUFFER, mesh.vertexBuffer);
    setMeshVertexAttributes();
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, stream.slotIndexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(stream.slotVertices.size() * sizeof(std::uint32_t)),
                 stream.slotVertices.data(), GL_STATIC_DRAW);

    glBindVertexArray(stream.streamArray);
    glBindBuffer(GL_ARRAY_BUFFER, stream.streamBuffer);
    // Only reserves space, one record per slot; the contents are undefined until streamSubset
    // writes them.
    glBufferData(GL_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(stream.slotVertices.size() * sizeof(GfxStreamedVertex)), nullptr,
                 GL_DYNAMIC_COPY);
    // The captured varyings must have the order and sizes of GfxStreamedVertex, since the capture
    // writes them interleaved and these pointers read them back with that struct's stride.
    setStreamedAttribute(kAttribPosition, 4, offsetof(GfxStreamedVertex, position));
    setStreamedAttribute(kAttribNormal, 3, offsetof(GfxStreamedVertex, normal));
    setStreamedAttribute(kAttribUv, 2, offsetof(GfxStreamedVertex, uv));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, stream.faceBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(stream.faceSlots.size() * sizeof(std::uint32_t)),
                 stream.faceSlots.data(), GL_STATIC_DRAW);
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// The stream is made (or made again after the mesh changed) from the uploaded mesh.
HRESULT prepareStream(GfxDevice& device, GfxMesh& mesh, std::uint32_t subset) {
    if (!device.loaded || !device.effectPassActive)
        return E_FAIL;
    // Has to be read before prepareMeshBuffers, which sets buffersCurrent on a successful upload.
    const bool uploading = !mesh.buffersCurrent; // new CPU data: the slots are made anew
    if (!subsetFacesInside(mesh, subset) || failed(prepareMeshBuffers(mesh)))
        return E_INVALIDARG;
    if (uploading || !mesh.stream.built) {
        buildSlotTables(mesh, mesh.stream);
        uploadStream(mesh);
        // The new stream buffer holds no blended vertices, so a record of an earlier blend would
        // be false.
        mesh.stream.blendedWith.clear();
        mesh.stream.built = true;
    }
    return S_OK;
}

} // namespace

HRESULT streamSubset(GfxDevice& device, GfxMesh& mesh, std::uint32_t subset) {
    if (HRESULT ready = prepareStream(device, mesh, subset); failed(ready))
        return ready;
    const GfxSkinnedStream& stream = mesh.stream;
    // The points are wanted only for their vertex outputs; with discard on, nothing reaches the
    // framebuffer. It must be switched off again below or later draws would show nothing.
    glEnable(GL_RASTERIZER_DISCARD);
    glBindVertexArray(stream.sourceArray);
    for (std::size_t r = 0; r < mesh.attributeTable.size(); ++r) {
        const GfxSlotRange& slots = stream.slotRanges[r];
        if (mesh.attributeTable[r].attribId != subset || slots.slotCount == 0)
            continue;
        // Limits the capture to this range's slots, leaving those of other ranges as they are.
        // Each point writes one record, so slotCount points fill the bound range exactly when the
        // varyings match GfxStreamedVertex.
        glBindBufferRange(GL_TRANSFORM_FEEDBACK_BUFFER, 0, stream.streamBuffer,
                          static_cast<GLintptr>(slots.firstSlot * sizeof(GfxStreamedVertex)),
                          static_cast<GLsizeiptr>(slots.slotCount * sizeof(GfxStreamedVertex)));
        glBeginTransformFeedback(GL_POINTS);
        glDrawElements(GL_POINTS, static_cast<GLsizei>(slots.slotCount), GL_UNSIGNED_INT,
                       byteOffset(static_cast<std::size_t>(slots.firstSlot) * sizeof(std::uint32_t)));
        glEndTransformFeedback();
    }
    // drawStreamedSubsets reads this buffer as vertex data, which is not allowed to overlap with a
    // feedback binding in use.
    glBindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, 0, 0);
    glBindVertexArray(0);
    glDisable(GL_RASTERIZER_DISCARD);
    return S_OK;
}

// Joins ranges that follow one another in the face data into one draw call. Ranges covering faces
// 0 to 9 and 10 to 14 become a single draw of 15 faces, or 45 indices. A subset that cannot be
// prepared is skipped, the others are still drawn, and the first failure is returned.
HRESULT drawStreamedSubsets(GfxDevice& device, GfxMesh& mesh, std::span<const std::uint32_t> subsets) {
    HRESULT result = S_OK;
    bool bound = false;
    std::uint32_t runStart = 0, runEnd = 0; // faces not drawn yet
    auto drawRun = [&] {
        if (runEnd > runStart) {
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>((runEnd - runStart) * 3), GL_UNSIGNED_INT,
                           byteOffset(static_cast<std::size_t>(runStart) * 3 * sizeof(std::uint32_t)));
        }
        runStart = runEnd = 0;
    };
    for (std::uint32_t subset : subsets) {
        if (HRESULT ready = prepareStream(device, mesh, subset); failed(ready)) {
            if (!failed(result))
                result = ready;
            continue;
        }
        // Bound only after the first successful prepareStream, because uploadStream leaves no
        // vertex array bound. Later subsets find the stream built and upload nothing, so the
        // binding lasts through the loop.
        if (!bound) {
            applyDeviceState(device);
            glBindVertexArray(mesh.stream.streamArray);
            bound = true;
        }
        for (const GfxAttributeRange& range : mesh.attributeTable) {
            if (range.attribId != subset || range.faceCount == 0)
                continue;
            // A range that does not start where the pending run ends closes that run and opens a
            // new one.
            if (range.faceStart != runEnd || runEnd == runStart) {
                drawRun();
                runStart = range.faceStart;
            }
            runEnd = range.faceStart + range.faceCount;
        }
    }
    if (bound) {
        // The last run is still pending when the loop ends.
        drawRun();
        glBindVertexArray(0);
    }
    return result;
}

const std::vector<float>& streamBlendedWith(const GfxMesh& mesh) {
    // Static so that the returned reference stays valid when there is no usable record.
    static const std::vector<float> nothing;
    // New CPU data not uploaded yet: the slots will be made anew, so they hold nothing yet.
    return mesh.buffersCurrent && mesh.stream.built ? mesh.stream.blendedWith : nothing;
}

// Call it after streamSubset: a rebuild in there clears a record set beforehand.
void setStreamBlendedWith(GfxMesh& mesh, std::vector<float> record) {
    mesh.stream.blendedWith = std::move(record);
}

void releaseSkinnedStream(GfxSkinnedStream& stream) {
    if (stream.sourceArray != 0)
        glDeleteVertexArrays(1, &stream.sourceArray);
    if (stream.streamArray != 0)
        glDeleteVertexArrays(1, &stream.streamArray);
    for (GLuint* buffer : {&stream.slotIndexBuffer, &stream.streamBuffer, &stream.faceBuffer}) {
        if (*buffer != 0)
            glDeleteBuffers(1, buffer);
        *buffer = 0;
    }
    // Also resets built and the slot tables, so the next prepareStream makes the stream anew.
    stream = GfxSkinnedStream{};
}

} // namespace tessivo

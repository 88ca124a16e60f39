/*
 * Keeps a mesh's GL buffers in step with its CPU data and draws its subsets. drawSubset checks the
 * subset's face ranges, has prepareMeshBuffers check the indices and upload if buffersCurrent is
 * false, applies the device state, picks the fixed-function program unless an effect pass is
 * active, and issues one draw per matching range. Code that edits the vertices or indices must
 * call invalidateMeshBuffers, or the old buffers are drawn. Moving a mesh hands over its GL names,
 * so they are deleted once.
 */
#include "platform/gfx/mesh.h"

#include "platform/gfx/fixed_function.h"
#include "platform/gfx/gl_program.h"

#include <cstddef>
#include <utility>

namespace tessivo {
namespace {

void setAttribute(GLuint location, GLint size, GLenum type, GLboolean normalized, std::size_t offset) {
    glEnableVertexAttribArray(location);
    glVertexAttribPointer(location, size, type, normalized, sizeof(GfxVertex),
                          reinterpret_cast<const void*>(offset));
}

// Expects indices already checked against the vertices. The GL names are made once and reused by
// later uploads, so other vertex arrays that refer to the vertex buffer stay valid.
void uploadMesh(GfxMesh& mesh) {
    if (mesh.vertexArray == 0) {
        glGenVertexArrays(1, &mesh.vertexArray);
        glGenBuffers(1, &mesh.vertexBuffer);
        glGenBuffers(1, &mesh.indexBuffer);
    }
    glBindVertexArray(mesh.vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, mesh.vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.vertices.size() * sizeof(GfxVertex)),
                 mesh.vertices.data(), GL_STATIC_DRAW);
    // The element buffer binding is stored in the vertex array, so this must happen while that
    // array is bound; drawSubset then binds the array alone.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh.indexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(mesh.indices.size() * sizeof(std::uint32_t)), mesh.indices.data(),
                 GL_STATIC_DRAW);
    setMeshVertexAttributes();
    // Each attribute pointer has already recorded the vertex buffer, so clearing this binding does
    // not affect the vertex array.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    mesh.buffersCurrent = true;
}

} // namespace

void setMeshVertexAttributes() {
    setAttribute(kAttribPosition, 3, GL_FLOAT, GL_FALSE, offsetof(GfxVertex, position));
    setAttribute(kAttribBlendWeights, 3, GL_FLOAT, GL_FALSE, offsetof(GfxVertex, blendWeights));
    glEnableVertexAttribArray(kAttribBlendIndices);
    // The integer form hands the shader whole numbers; glVertexAttribPointer would convert the
    // bytes to floats, which an integer input cannot read.
    glVertexAttribIPointer(kAttribBlendIndices, 4, GL_UNSIGNED_BYTE, sizeof(GfxVertex),
                           reinterpret_cast<const void*>(offsetof(GfxVertex, blendIndices)));
    setAttribute(kAttribNormal, 3, GL_FLOAT, GL_FALSE, offsetof(GfxVertex, normal));
    // 0xAARRGGBB in memory is B, G, R, A; GL_BGRA hands the shader (R, G, B, A).
    setAttribute(kAttribDiffuse, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, offsetof(GfxVertex, diffuse));
    setAttribute(kAttribUv, 2, GL_FLOAT, GL_FALSE, offsetof(GfxVertex, uv));
}

HRESULT prepareMeshBuffers(GfxMesh& mesh) {
    if (mesh.buffersCurrent)
        return S_OK;
    // Indices are checked once per upload, so a bad mesh never reaches the GL.
    for (std::uint32_t index : mesh.indices) {
        if (index >= mesh.vertices.size())
            return E_INVALIDARG;
    }
    uploadMesh(mesh);
    return S_OK;
}

bool subsetFacesInside(const GfxMesh& mesh, std::uint32_t subset) {
    const std::size_t faceTotal = mesh.indices.size() / 3;
    for (const GfxAttributeRange& range : mesh.attributeTable) {
        // The sum is taken in size_t so that large 32-bit values do not wrap where size_t is
        // wider. With 12 indices there are 4 faces: start 2, count 2 ends at 4 and fits, while
        // count 3 ends at 5 and fails. A subset without ranges counts as inside.
        if (range.attribId == subset &&
            static_cast<std::size_t>(range.faceStart) + range.faceCount > faceTotal) {
            return false;
        }
    }
    return true;
}

// The default member initialisers have set the GL names to 0 by now, so the release inside the
// assignment has nothing to delete.
GfxMesh::GfxMesh(GfxMesh&& other) noexcept {
    *this = std::move(other);
}

GfxMesh& GfxMesh::operator=(GfxMesh&& other) noexcept {
    if (this != &other) {
        // The names held so far are overwritten below, so their GL objects have to be deleted
        // first.
        releaseMeshBuffers(*this);
        vertices = std::move(other.vertices);
        indices = std::move(other.indices);
        attributeTable = std::move(other.attributeTable);
        // Zeroing the source keeps its destructor from deleting objects that now belong to this
        // mesh.
        vertexArray = std::exchange(other.vertexArray, 0);
        vertexBuffer = std::exchange(other.vertexBuffer, 0);
        indexBuffer = std::exchange(other.indexBuffer, 0);
        buffersCurrent = std::exchange(other.buffersCurrent, false);
        stream = std::exchange(other.stream, GfxSkinnedStream{});
    }
    return *this;
}

GfxMesh::~GfxMesh() {
    releaseMeshBuffers(*this);
}

void invalidateMeshBuffers(GfxMesh& mesh) {
    mesh.buffersCurrent = false;
}

void releaseMeshBuffers(GfxMesh& mesh) {
    if (mesh.vertexArray != 0)
        glDeleteVertexArrays(1, &mesh.vertexArray);
    if (mesh.vertexBuffer != 0)
        glDeleteBuffers(1, &mesh.vertexBuffer);
    if (mesh.indexBuffer != 0)
        glDeleteBuffers(1, &mesh.indexBuffer);
    mesh.vertexArray = mesh.vertexBuffer = mesh.indexBuffer = 0;
    mesh.buffersCurrent = false;
    // The stream's source array reads from the vertex buffer just deleted, so the stream cannot
    // outlive it.
    releaseSkinnedStream(mesh.stream);
}

HRESULT drawSubset(GfxDevice& device, GfxMesh& mesh, std::uint32_t subset) {
    if (!device.loaded)
        return E_FAIL;
    if (!subsetFacesInside(mesh, subset) || failed(prepareMeshBuffers(mesh)))
        return E_INVALIDARG;
    applyDeviceState(device);
    if (!device.effectPassActive)
        useFixedFunction(device);
    glBindVertexArray(mesh.vertexArray);
    for (const GfxAttributeRange& range : mesh.attributeTable) {
        if (range.attribId != subset || range.faceCount == 0)
            continue;
        // The offset is in bytes: faceStart 10 begins at index 30, which is byte 120.
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(range.faceCount * 3), GL_UNSIGNED_INT,
                       reinterpret_cast<const void*>(static_cast<std::size_t>(range.faceStart) * 3 *
                                                     sizeof(std::uint32_t)));
    }
    glBindVertexArray(0);
    return S_OK;
}

} // namespace tessivo

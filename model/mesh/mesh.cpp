/*
 * Copies triangle meshes with another component set, computes their normals, sorts their faces by
 * attribute id and bounds points with a sphere. sortFacesByAttribute takes its order from
 * faceOrderByAttribute, then builds the indices and ranges in that order. Both take a filled
 * attribute table as the sign that the faces are already sorted. Only computeNormals changes the
 * mesh it is given; the others return new data or write to their output arguments.
 */
#include "model/mesh/mesh.h"

#include <algorithm>
#include <limits>
#include <numeric>

namespace tessivo {

std::shared_ptr<Mesh> cloneMesh(const Mesh& mesh, std::uint32_t components) {
    auto copy = std::make_shared<Mesh>(mesh);
    // Components present before and absent from the new set: going from 11 (position, normal,
    // texture coordinates) to 9 drops 2, the normal. Their values go back to the defaults that
    // MeshVertex promises for components not carried.
    const std::uint32_t dropped = mesh.components & ~components;
    for (MeshVertex& v : copy->vertices) {
        if (dropped & vertexNormal) {
            v.normal = Vec3{};
        }
        if (dropped & vertexDiffuse) {
            v.diffuse = 0xFFFFFFFFu;
        }
        if (dropped & vertexTexCoord) {
            v.uv[0] = v.uv[1] = 0;
        }
    }
    copy->components = components;
    return copy;
}

void computeNormals(Mesh& mesh) {
    std::vector<Vec3> sums(mesh.vertices.size());
    // The bound skips an incomplete triple at the end of the indices.
    for (std::size_t f = 0; f + 2 < mesh.indices.size(); f += 3) {
        const std::uint32_t a = mesh.indices[f], b = mesh.indices[f + 1], c = mesh.indices[f + 2];
        // A triangle with one index out of range adds nothing, even to its valid corners.
        if (a >= sums.size() || b >= sums.size() || c >= sums.size()) {
            continue;
        }
        const Vec3 pa = mesh.vertices[a].position;
        // The cross product's length is twice the face's area: larger faces weigh more.
        const Vec3 n =
            cross(subtract(mesh.vertices[b].position, pa), subtract(mesh.vertices[c].position, pa));
        for (std::uint32_t v : {a, b, c}) {
            sums[v] = add(sums[v], n);
        }
    }
    for (std::size_t v = 0; v < sums.size(); ++v) {
        mesh.vertices[v].normal = normalize(sums[v]);
    }
    mesh.components |= vertexNormal;
}

std::vector<std::uint32_t> faceOrderByAttribute(const Mesh& mesh) {
    const std::uint32_t faces = faceCount(mesh);
    std::vector<std::uint32_t> order(faces);
    // Also catches a mesh without faces, so max_element below has an element to point to.
    if (!mesh.attributeTable.empty() || std::is_sorted(mesh.attributes.begin(), mesh.attributes.end())) {
        std::iota(order.begin(), order.end(), 0u);
        return order;
    }
    const std::uint32_t largest = *std::max_element(mesh.attributes.begin(), mesh.attributes.end());
    // With ids as large as the face count or larger, a counting table would outgrow the faces: ids
    // {900, 3, 900} would need 902 entries for three faces.
    if (largest >= faces) {
        std::iota(order.begin(), order.end(), 0u);
        std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
            return mesh.attributes[a] < mesh.attributes[b];
        });
        return order;
    }
    // Few attribute ids (material indices): a counting sort, stable like the sort above.
    std::vector<std::uint32_t> next(static_cast<std::size_t>(largest) + 2, 0);
    // Attributes {1, 0, 1, 0} make next {0, 2, 4} after the running sum, and the faces land in the
    // order {1, 3, 0, 2}.
    for (std::uint32_t attribute : mesh.attributes) {
        ++next[attribute + 1];
    }
    for (std::size_t a = 1; a < next.size(); ++a) {
        next[a] += next[a - 1];
    }
    for (std::uint32_t f = 0; f < faces; ++f) {
        order[next[mesh.attributes[f]]++] = f;
    }
    return order;
}

SortedFaces sortFacesByAttribute(const Mesh& mesh) {
    SortedFaces out;
    const std::uint32_t faces = faceCount(mesh);
    out.faceOrder = faceOrderByAttribute(mesh);
    out.indices.reserve(static_cast<std::size_t>(faces) * 3);
    for (std::uint32_t f : out.faceOrder) {
        out.indices.insert(out.indices.end(), mesh.indices.begin() + 3 * f, mesh.indices.begin() + 3 * f + 3);
    }
    // The order is the identity in this case, so the ranges of the mesh's own table still fit the
    // indices just copied.
    if (!mesh.attributeTable.empty()) {
        out.table = mesh.attributeTable;
        return out;
    }
    for (std::uint32_t i = 0; i < faces; ++i) {
        const std::uint32_t attribute = mesh.attributes[out.faceOrder[i]];
        // Sorted faces keep equal ids together, so each id opens one range: {1, 0, 1, 0} gives id
        // 0 at face 0 and id 1 at face 2, two faces each.
        if (out.table.empty() || out.table.back().attributeId != attribute) {
            out.table.push_back(AttributeRange{attribute, i, 0, 0, 0});
        }
        out.table.back().faceCount++;
    }
    for (AttributeRange& range : out.table) {
        // Each range holds at least one face, so low and high both get real values. The span may
        // include vertices the range does not use: indices 4, 9, 6 give start 4 and count 6.
        std::uint32_t low = std::numeric_limits<std::uint32_t>::max(), high = 0;
        for (std::uint32_t i = 3 * range.faceStart; i < 3 * (range.faceStart + range.faceCount); ++i) {
            low = std::min(low, out.indices[i]);
            high = std::max(high, out.indices[i]);
        }
        range.vertexStart = low;
        range.vertexCount = high - low + 1;
    }
    return out;
}

HRESULT computeBoundingSphere(const Vec3* positions, std::size_t count, Vec3& centre, float& radius) {
    // Cleared first, so a call with no points still leaves zeros in both outputs.
    centre = Vec3{};
    radius = 0;
    if (!positions || count == 0) {
        return E_INVALIDARG;
    }
    Vec3 sum;
    for (std::size_t i = 0; i < count; ++i) {
        sum = add(sum, positions[i]);
    }
    centre = scale(sum, 1.0f / static_cast<float>(count));
    // Needs a second pass because the centre is known only after the full sum. Points at x = 0, 0
    // and 3 give centre 1 and radius 2.
    for (std::size_t i = 0; i < count; ++i) {
        radius = std::max(radius, length(subtract(positions[i], centre)));
    }
    return S_OK;
}

HRESULT computeBoundingSphere(const Mesh& mesh, Vec3& centre, float& radius) {
    // Positions sit between other vertex fields, so they are gathered into a plain array first. A
    // mesh without vertices ends in E_INVALIDARG through the count of 0.
    std::vector<Vec3> positions;
    positions.reserve(mesh.vertices.size());
    for (const MeshVertex& v : mesh.vertices) {
        positions.push_back(v.position);
    }
    return computeBoundingSphere(positions.data(), positions.size(), centre, radius);
}

} // namespace tessivo

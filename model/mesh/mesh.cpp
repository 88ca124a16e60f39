#include "model/mesh/mesh.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <numeric>
#include <unordered_map>

namespace tessivo {

namespace {

constexpr std::uint32_t noFace = 0xFFFFFFFFu;

// Index of the first vertex with the same position as each vertex (its point representative).
std::vector<std::uint32_t> pointRepresentatives(const Mesh& mesh) {
    struct Key {
        float x, y, z;
        bool operator==(const Key& o) const { return x == o.x && y == o.y && z == o.z; }
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const {
            const std::hash<float> h;
            return h(k.x) ^ (h(k.y) * 0x9E3779B97F4A7C15ull) ^ (h(k.z) * 0xC2B2AE3D27D4EB4Full);
        }
    };
    std::unordered_map<Key, std::uint32_t, KeyHash> first;
    first.reserve(mesh.vertices.size());
    std::vector<std::uint32_t> reps(mesh.vertices.size());
    for (std::uint32_t v = 0; v < mesh.vertices.size(); ++v) {
        const Vec3& p = mesh.vertices[v].position;
        reps[v] = first.emplace(Key{p.x, p.y, p.z}, v).first->second;
    }
    return reps;
}

std::uint64_t edgeKey(std::uint32_t from, std::uint32_t to) {
    return static_cast<std::uint64_t>(from) << 32 | to;
}

} // namespace

std::shared_ptr<Mesh> cloneMesh(const Mesh& mesh, std::uint32_t components) {
    auto copy = std::make_shared<Mesh>(mesh);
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
    for (std::size_t f = 0; f + 2 < mesh.indices.size(); f += 3) {
        const std::uint32_t a = mesh.indices[f], b = mesh.indices[f + 1], c = mesh.indices[f + 2];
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

std::vector<std::uint32_t> computeAdjacency(const Mesh& mesh) {
    const std::uint32_t faces = faceCount(mesh);
    std::vector<std::uint32_t> adjacency(static_cast<std::size_t>(faces) * 3, noFace);
    const std::vector<std::uint32_t> reps = pointRepresentatives(mesh);
    auto rep = [&](std::uint32_t v) { return v < reps.size() ? reps[v] : v; };
    // Directed edges (from, to) with their face, sorted; a neighbour runs the edge the other way.
    std::vector<std::pair<std::uint64_t, std::uint32_t>> edges;
    edges.reserve(static_cast<std::size_t>(faces) * 3);
    for (std::uint32_t f = 0; f < faces; ++f) {
        for (std::uint32_t k = 0; k < 3; ++k) {
            const std::uint32_t from = rep(mesh.indices[3 * f + k]),
                                to = rep(mesh.indices[3 * f + (k + 1) % 3]);
            edges.emplace_back(edgeKey(from, to), f);
        }
    }
    std::sort(edges.begin(), edges.end());
    for (std::uint32_t f = 0; f < faces; ++f) {
        for (std::uint32_t k = 0; k < 3; ++k) {
            const std::uint32_t from = rep(mesh.indices[3 * f + k]),
                                to = rep(mesh.indices[3 * f + (k + 1) % 3]);
            auto it = std::lower_bound(edges.begin(), edges.end(), std::make_pair(edgeKey(to, from), 0u));
            // The first face other than f along that edge, lowest index first.
            while (it != edges.end() && it->first == edgeKey(to, from) && it->second == f) {
                ++it;
            }
            if (it != edges.end() && it->first == edgeKey(to, from)) {
                adjacency[3 * f + k] = it->second;
            }
        }
    }
    return adjacency;
}

SortedFaces sortFacesByAttribute(const Mesh& mesh) {
    SortedFaces out;
    const std::uint32_t faces = faceCount(mesh);
    out.faceOrder.resize(faces);
    std::iota(out.faceOrder.begin(), out.faceOrder.end(), 0u);
    if (mesh.attributeTable.empty()) {
        std::stable_sort(out.faceOrder.begin(), out.faceOrder.end(), [&](std::uint32_t a, std::uint32_t b) {
            return mesh.attributes[a] < mesh.attributes[b];
        });
    }
    out.indices.reserve(static_cast<std::size_t>(faces) * 3);
    for (std::uint32_t f : out.faceOrder) {
        out.indices.insert(out.indices.end(), mesh.indices.begin() + 3 * f, mesh.indices.begin() + 3 * f + 3);
    }
    if (!mesh.attributeTable.empty()) {
        out.table = mesh.attributeTable;
        return out;
    }
    for (std::uint32_t i = 0; i < faces; ++i) {
        const std::uint32_t attribute = mesh.attributes[out.faceOrder[i]];
        if (out.table.empty() || out.table.back().attributeId != attribute) {
            out.table.push_back(AttributeRange{attribute, i, 0, 0, 0});
        }
        out.table.back().faceCount++;
    }
    for (AttributeRange& range : out.table) {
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
    for (std::size_t i = 0; i < count; ++i) {
        radius = std::max(radius, length(subtract(positions[i], centre)));
    }
    return S_OK;
}

HRESULT computeBoundingSphere(const Mesh& mesh, Vec3& centre, float& radius) {
    std::vector<Vec3> positions;
    positions.reserve(mesh.vertices.size());
    for (const MeshVertex& v : mesh.vertices) {
        positions.push_back(v.position);
    }
    return computeBoundingSphere(positions.data(), positions.size(), centre, radius);
}

} // namespace tessivo

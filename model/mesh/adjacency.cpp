#include "model/mesh/mesh.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace tessivo {

namespace {

constexpr std::uint32_t noFace = 0xFFFFFFFFu;

// Bits of a coordinate for hashing; 0 and -0 compare equal, so they hash alike.
std::uint32_t coordinateBits(float value) {
    const float canonical = value == 0.0f ? 0.0f : value;
    std::uint32_t bits = 0;
    std::memcpy(&bits, &canonical, sizeof bits);
    return bits;
}

std::uint64_t positionHash(const Vec3& p) {
    std::uint64_t h = coordinateBits(p.x) * 0x9E3779B97F4A7C15ull;
    h = (h ^ coordinateBits(p.y)) * 0xC2B2AE3D27D4EB4Full;
    h = (h ^ coordinateBits(p.z)) * 0x165667B19E3779F9ull;
    return h ^ (h >> 29);
}

bool samePosition(const Vec3& a, const Vec3& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// Index of the first vertex with the same position as each vertex (its point representative), by
// an open-addressing table of vertex indices. A position with a NaN equals nothing, not even itself.
std::vector<std::uint32_t> pointRepresentatives(const Mesh& mesh) {
    const std::size_t count = mesh.vertices.size();
    const std::size_t slots = std::bit_ceil(std::max<std::size_t>(16, 2 * count));
    std::vector<std::uint32_t> table(slots, noFace);
    std::vector<std::uint32_t> reps(count);
    for (std::uint32_t v = 0; v < count; ++v) {
        const Vec3& p = mesh.vertices[v].position;
        if (!samePosition(p, p)) {
            reps[v] = v; // a NaN: its own point, and kept out of the table
            continue;
        }
        std::size_t slot = positionHash(p) & (slots - 1);
        while (table[slot] != noFace && !samePosition(mesh.vertices[table[slot]].position, p)) {
            slot = (slot + 1) & (slots - 1);
        }
        if (table[slot] == noFace) {
            table[slot] = v;
        }
        reps[v] = table[slot];
    }
    return reps;
}

// Counting sort of edge ids by key (stable): the ids in order, and where each key's run starts.
void sortByKey(const std::vector<std::uint32_t>& ids, const std::vector<std::uint32_t>& key, std::size_t keys,
               std::vector<std::uint32_t>& sorted, std::vector<std::uint32_t>& runStart) {
    runStart.assign(keys + 1, 0);
    for (std::uint32_t id : ids) {
        ++runStart[key[id] + 1];
    }
    for (std::size_t k = 1; k <= keys; ++k) {
        runStart[k] += runStart[k - 1];
    }
    std::vector<std::uint32_t> next(runStart.begin(), runStart.end() - 1);
    sorted.resize(ids.size());
    for (std::uint32_t id : ids) {
        sorted[next[key[id]]++] = id;
    }
}

} // namespace

std::vector<std::uint32_t> computeAdjacency(const Mesh& mesh) {
    const std::uint32_t faces = faceCount(mesh);
    const std::size_t edgeCount = static_cast<std::size_t>(faces) * 3;
    std::vector<std::uint32_t> adjacency(edgeCount, noFace);
    const std::vector<std::uint32_t> reps = pointRepresentatives(mesh);

    // Edge 3f + k runs from corner k to corner k + 1 of face f, between points: the representatives,
    // and after them one point for each distinct index past the vertices.
    std::vector<std::uint32_t> outside;
    for (std::uint32_t index : mesh.indices) {
        if (index >= reps.size()) {
            outside.push_back(index);
        }
    }
    std::sort(outside.begin(), outside.end());
    outside.erase(std::unique(outside.begin(), outside.end()), outside.end());
    const auto point = [&](std::uint32_t index) -> std::uint32_t {
        if (index < reps.size()) {
            return reps[index];
        }
        const auto rank = std::lower_bound(outside.begin(), outside.end(), index) - outside.begin();
        return static_cast<std::uint32_t>(reps.size() + static_cast<std::size_t>(rank));
    };
    const std::size_t points = reps.size() + outside.size();
    std::vector<std::uint32_t> from(edgeCount);
    std::vector<std::uint32_t> to(edgeCount);
    for (std::uint32_t f = 0; f < faces; ++f) {
        for (std::uint32_t k = 0; k < 3; ++k) {
            from[3 * f + k] = point(mesh.indices[3 * f + k]);
            to[3 * f + k] = point(mesh.indices[3 * f + (k + 1) % 3]);
        }
    }

    // Edges ordered by (from, to, face): sorted by `to`, then stably by `from` (ids start in face order).
    std::vector<std::uint32_t> ids(edgeCount);
    for (std::uint32_t e = 0; e < edgeCount; ++e) {
        ids[e] = e;
    }
    std::vector<std::uint32_t> byTo, ordered, fromStart;
    sortByKey(ids, to, points, byTo, fromStart);
    sortByKey(byTo, from, points, ordered, fromStart);
    std::vector<std::uint32_t> orderedTo(edgeCount);
    for (std::size_t i = 0; i < edgeCount; ++i) {
        orderedTo[i] = to[ordered[i]];
    }

    // A neighbour runs the edge the other way; the lowest such face other than f is taken.
    for (std::uint32_t e = 0; e < edgeCount; ++e) {
        const std::uint32_t f = e / 3;
        const auto first = orderedTo.begin() + fromStart[to[e]];
        const auto last = orderedTo.begin() + fromStart[to[e] + 1];
        for (auto it = std::lower_bound(first, last, from[e]); it != last && *it == from[e]; ++it) {
            const std::uint32_t face = ordered[static_cast<std::size_t>(it - orderedTo.begin())] / 3;
            if (face != f) {
                adjacency[e] = face;
                break;
            }
        }
    }
    return adjacency;
}

} // namespace tessivo

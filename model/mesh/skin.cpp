#include "model/mesh/skin.h"

#include <algorithm>
#include <bit>
#include <utility>

namespace tessivo {

namespace {

using Influence = std::pair<std::uint32_t, float>; // bone, weight

// Per vertex its bones with positive weight, in the order the skin names them (a bone named twice
// sums its weights): vertex v's list is entries[offsets[v]] up to entries[offsets[v + 1]].
struct VertexInfluences {
    std::vector<std::uint32_t> offsets;
    std::vector<Influence> entries;

    const Influence* begin(std::uint32_t v) const { return entries.data() + offsets[v]; }
    const Influence* end(std::uint32_t v) const { return entries.data() + offsets[v + 1]; }
    std::size_t count(std::uint32_t v) const { return offsets[v + 1] - offsets[v]; }
};

template <typename Visit> void forEachWeight(const SkinInfo& skin, Visit visit) {
    for (std::uint32_t b = 0; b < skin.bones.size(); ++b) {
        const SkinBone& bone = skin.bones[b];
        const std::size_t count = std::min(bone.vertices.size(), bone.weights.size());
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint32_t v = bone.vertices[i];
            if (v < skin.vertexCount && bone.weights[i] > 0) {
                visit(b, v, bone.weights[i]);
            }
        }
    }
}

VertexInfluences vertexInfluences(const SkinInfo& skin) {
    // Room for every weight first (a repeated bone takes less), then the lists in skin order.
    std::vector<std::uint32_t> room(static_cast<std::size_t>(skin.vertexCount) + 1, 0);
    forEachWeight(skin, [&](std::uint32_t, std::uint32_t v, float) { ++room[v + 1]; });
    for (std::size_t v = 1; v < room.size(); ++v) {
        room[v] += room[v - 1];
    }
    std::vector<Influence> slots(room.back());
    std::vector<std::uint32_t> used(skin.vertexCount, 0);
    forEachWeight(skin, [&](std::uint32_t b, std::uint32_t v, float weight) {
        Influence* first = slots.data() + room[v];
        Influence* last = first + used[v];
        Influence* found = std::find_if(first, last, [&](const Influence& e) { return e.first == b; });
        if (found != last) {
            found->second += weight;
        } else {
            *last = Influence(b, weight);
            ++used[v];
        }
    });
    VertexInfluences out;
    out.offsets.resize(room.size());
    out.entries.reserve(slots.size());
    for (std::uint32_t v = 0; v < skin.vertexCount; ++v) {
        out.offsets[v] = static_cast<std::uint32_t>(out.entries.size());
        out.entries.insert(out.entries.end(), slots.begin() + room[v], slots.begin() + room[v] + used[v]);
    }
    out.offsets[skin.vertexCount] = static_cast<std::uint32_t>(out.entries.size());
    return out;
}

// The bones of one face in ascending order, cut to the strongest `limit` when it has more; sums is
// scratch space. Returns how many bones the face had before the cut.
std::uint32_t faceBones(const VertexInfluences& influences, const std::uint32_t* corners, std::uint32_t limit,
                        std::vector<Influence>& sums, std::vector<std::uint32_t>& bones) {
    sums.clear();
    for (int k = 0; k < 3; ++k) {
        for (const Influence* e = influences.begin(corners[k]); e != influences.end(corners[k]); ++e) {
            auto it = std::find_if(sums.begin(), sums.end(),
                                   [&](const Influence& s) { return s.first == e->first; });
            if (it != sums.end()) {
                it->second += e->second;
            } else {
                sums.push_back(*e);
            }
        }
    }
    const auto unlimitedCount = static_cast<std::uint32_t>(sums.size());
    if (sums.size() > limit) {
        // Strongest first, ties in their first-seen order (an insertion sort is stable).
        for (std::size_t i = 1; i < sums.size(); ++i) {
            const Influence moving = sums[i];
            std::size_t j = i;
            for (; j > 0 && sums[j - 1].second < moving.second; --j) {
                sums[j] = sums[j - 1];
            }
            sums[j] = moving;
        }
        sums.resize(limit);
    }
    bones.clear();
    for (const Influence& s : sums) {
        bones.push_back(s.first);
    }
    std::sort(bones.begin(), bones.end());
    return unlimitedCount;
}

// Adds the bones of `face` that `group` lacks, in the face's order, when the union stays within
// `most` bones; false (group unchanged) otherwise.
bool uniteWithin(std::vector<std::uint32_t>& group, const std::uint32_t* face, std::size_t faceSize,
                 std::size_t most) {
    std::size_t missing = 0;
    for (std::size_t i = 0; i < faceSize; ++i) {
        missing += std::find(group.begin(), group.end(), face[i]) == group.end() ? 1 : 0;
    }
    if (group.size() + missing > most) {
        return false;
    }
    const std::size_t had = group.size();
    for (std::size_t i = 0; i < faceSize; ++i) {
        if (std::find(group.begin(), group.begin() + static_cast<std::ptrdiff_t>(had), face[i]) ==
            group.begin() + static_cast<std::ptrdiff_t>(had)) {
            group.push_back(face[i]);
        }
    }
    return true;
}

// One bit per bone id modulo 64. A bit of a face's set that a group's set lacks is a bone the
// group lacks, so the bits reject most groups that cannot take a face without a search.
std::uint64_t boneBits(const std::uint32_t* bones, std::size_t count) {
    std::uint64_t bits = 0;
    for (std::size_t i = 0; i < count; ++i) {
        bits |= std::uint64_t{1} << (bones[i] % 64);
    }
    return bits;
}

} // namespace

std::uint32_t maxVertexInfluences(const SkinInfo& skin) {
    const VertexInfluences influences = vertexInfluences(skin);
    std::size_t most = 0;
    for (std::uint32_t v = 0; v < skin.vertexCount; ++v) {
        most = std::max(most, influences.count(v));
    }
    return static_cast<std::uint32_t>(most);
}

HRESULT convertToBlendedMesh(const SkinInfo& skin, const Mesh& source, std::uint32_t maxInfluences,
                             BlendedMesh& out) {
    out = BlendedMesh{};
    if (maxInfluences == 0 || skin.vertexCount != source.vertices.size() ||
        source.indices.size() != 3 * source.attributes.size()) {
        return E_INVALIDARG;
    }
    for (std::uint32_t index : source.indices) {
        if (index >= source.vertices.size()) {
            return E_INVALIDARG;
        }
    }
    const auto influences = vertexInfluences(skin);
    const std::uint32_t faces = faceCount(source);

    // The bones of face f: faceBoneIds[faceBoneStart[f]] up to faceBoneIds[faceBoneStart[f + 1]].
    std::vector<std::uint32_t> faceBoneStart(static_cast<std::size_t>(faces) + 1, 0);
    std::vector<std::uint32_t> faceBoneIds;
    faceBoneIds.reserve(static_cast<std::size_t>(faces) * std::min<std::uint32_t>(maxInfluences, 4));
    std::vector<Influence> sums;
    std::vector<std::uint32_t> bones;
    std::uint32_t influenceCount = 1;
    for (std::uint32_t f = 0; f < faces; ++f) {
        const std::uint32_t unlimited =
            faceBones(influences, &source.indices[3 * f], maxInfluences, sums, bones);
        out.maxFaceInfluences = std::max(out.maxFaceInfluences, unlimited);
        if (unlimited > maxInfluences) {
            out.limitedFaceCount++;
        }
        influenceCount = std::max(influenceCount, static_cast<std::uint32_t>(bones.size()));
        faceBoneIds.insert(faceBoneIds.end(), bones.begin(), bones.end());
        faceBoneStart[f + 1] = static_cast<std::uint32_t>(faceBoneIds.size());
    }
    const auto bonesOf = [&](std::uint32_t f) { return faceBoneIds.data() + faceBoneStart[f]; };
    const auto boneCountOf = [&](std::uint32_t f) { return faceBoneStart[f + 1] - faceBoneStart[f]; };

    // Faces in attribute order; each goes into the first combination of its attribute that can take
    // its bones, or starts a new one.
    const std::vector<std::uint32_t> faceOrder = faceOrderByAttribute(source);
    struct Group {
        std::uint32_t attribId;
        std::vector<std::uint32_t> bones;
        std::vector<std::uint32_t> faces;
    };
    std::vector<Group> groups;
    // What the search reads of each group, kept apart and small: its bone bits and free places.
    struct Room {
        std::uint64_t bits;
        std::size_t free;
    };
    std::vector<Room> rooms;
    std::size_t firstOfAttribute = 0;
    for (std::uint32_t f : faceOrder) {
        const std::uint32_t attribute = source.attributes[f];
        if (groups.empty() || groups.back().attribId != attribute) {
            firstOfAttribute = groups.size();
        }
        const std::uint64_t bits = boneBits(bonesOf(f), boneCountOf(f));
        bool placed = false;
        for (std::size_t g = firstOfAttribute; g < groups.size() && !placed; ++g) {
            const std::uint64_t lacking = bits & ~rooms[g].bits;
            if (lacking != 0 &&
                (rooms[g].free == 0 || static_cast<std::size_t>(std::popcount(lacking)) > rooms[g].free)) {
                continue;
            }
            if (uniteWithin(groups[g].bones, bonesOf(f), boneCountOf(f), influenceCount)) {
                groups[g].faces.push_back(f);
                rooms[g] = Room{rooms[g].bits | bits, influenceCount - groups[g].bones.size()};
                placed = true;
            }
        }
        if (!placed) {
            groups.push_back(
                Group{attribute, std::vector<std::uint32_t>(bonesOf(f), bonesOf(f) + boneCountOf(f)), {f}});
            rooms.push_back(Room{bits, influenceCount - boneCountOf(f)});
        }
    }

    auto mesh = std::make_shared<Mesh>();
    mesh->components = source.components;
    mesh->blendWeightCount = influenceCount - 1;
    mesh->vertices.reserve(source.vertices.size());
    mesh->indices.reserve(source.indices.size());
    mesh->attributes.reserve(source.attributes.size());
    // The blended copy of each source vertex in the current combination (copyOwner says which).
    std::vector<std::uint32_t> copyOwner(source.vertices.size(), unusedBone);
    std::vector<std::uint32_t> copyIndex(source.vertices.size(), 0);
    for (std::uint32_t c = 0; c < groups.size(); ++c) {
        const Group& group = groups[c];
        BoneCombination combination;
        combination.attribId = group.attribId;
        combination.faceStart = faceCount(*mesh);
        combination.faceCount = static_cast<std::uint32_t>(group.faces.size());
        combination.vertexStart = static_cast<std::uint32_t>(mesh->vertices.size());
        combination.boneIds.assign(influenceCount, unusedBone);
        std::copy(group.bones.begin(), group.bones.end(), combination.boneIds.begin());

        for (std::uint32_t f : group.faces) {
            for (int k = 0; k < 3; ++k) {
                const std::uint32_t v = source.indices[3 * f + k];
                if (copyOwner[v] != c) {
                    copyOwner[v] = c;
                    copyIndex[v] = static_cast<std::uint32_t>(mesh->vertices.size());
                    MeshVertex vertex = source.vertices[v];
                    float weights[deviceBlendMatrices] = {0, 0, 0, 0};
                    float total = 0;
                    for (std::uint32_t place = 0; place < group.bones.size() && place < deviceBlendMatrices;
                         ++place) {
                        for (const Influence* e = influences.begin(v); e != influences.end(v); ++e) {
                            if (e->first == group.bones[place]) {
                                weights[place] = e->second;
                            }
                        }
                        total += weights[place];
                    }
                    if (total > 0) {
                        for (float& w : weights) {
                            w /= total;
                        }
                    } else {
                        weights[0] = 1; // a vertex without influence follows the first place
                    }
                    for (std::uint32_t j = 0; j < 3; ++j) {
                        vertex.blendWeights[j] = j + 1 < influenceCount ? weights[j] : 0.0f;
                    }
                    mesh->vertices.push_back(vertex);
                }
                mesh->indices.push_back(copyIndex[v]);
            }
            mesh->attributes.push_back(c);
        }
        combination.vertexCount = static_cast<std::uint32_t>(mesh->vertices.size()) - combination.vertexStart;
        mesh->attributeTable.push_back(AttributeRange{c, combination.faceStart, combination.faceCount,
                                                      combination.vertexStart, combination.vertexCount});
        out.combinations.push_back(std::move(combination));
    }
    out.mesh = std::move(mesh);
    out.influenceCount = influenceCount;
    return S_OK;
}

} // namespace tessivo

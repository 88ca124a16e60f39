#include "model/mesh/skin.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

namespace tessivo {

namespace {

using Influence = std::pair<std::uint32_t, float>; // bone, weight

// Per vertex its bones with positive weight (a bone named twice sums its weights).
std::vector<std::vector<Influence>> vertexInfluences(const SkinInfo& skin) {
    std::vector<std::vector<Influence>> influences(skin.vertexCount);
    for (std::uint32_t b = 0; b < skin.bones.size(); ++b) {
        const SkinBone& bone = skin.bones[b];
        const std::size_t count = std::min(bone.vertices.size(), bone.weights.size());
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint32_t v = bone.vertices[i];
            if (v >= skin.vertexCount || !(bone.weights[i] > 0)) {
                continue;
            }
            auto& list = influences[v];
            auto it =
                std::find_if(list.begin(), list.end(), [&](const Influence& e) { return e.first == b; });
            if (it != list.end()) {
                it->second += bone.weights[i];
            } else {
                list.emplace_back(b, bone.weights[i]);
            }
        }
    }
    return influences;
}

// The bones of one face, strongest first when the face has more than limit (then cut to limit).
std::vector<std::uint32_t> faceBones(const std::vector<std::vector<Influence>>& influences,
                                     const std::uint32_t* corners, std::uint32_t limit,
                                     std::uint32_t& unlimitedCount) {
    std::vector<Influence> sums;
    for (int k = 0; k < 3; ++k) {
        for (const Influence& e : influences[corners[k]]) {
            auto it = std::find_if(sums.begin(), sums.end(),
                                   [&](const Influence& s) { return s.first == e.first; });
            if (it != sums.end()) {
                it->second += e.second;
            } else {
                sums.push_back(e);
            }
        }
    }
    unlimitedCount = static_cast<std::uint32_t>(sums.size());
    if (sums.size() > limit) {
        std::stable_sort(sums.begin(), sums.end(),
                         [](const Influence& a, const Influence& b) { return a.second > b.second; });
        sums.resize(limit);
    }
    std::vector<std::uint32_t> bones;
    for (const Influence& s : sums) {
        bones.push_back(s.first);
    }
    std::sort(bones.begin(), bones.end());
    return bones;
}

// The bones of a and b together, a's order first.
std::vector<std::uint32_t> unite(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
    std::vector<std::uint32_t> all = a;
    for (std::uint32_t bone : b) {
        if (std::find(all.begin(), all.end(), bone) == all.end()) {
            all.push_back(bone);
        }
    }
    return all;
}

} // namespace

std::uint32_t maxVertexInfluences(const SkinInfo& skin) {
    std::size_t most = 0;
    for (const auto& list : vertexInfluences(skin)) {
        most = std::max(most, list.size());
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

    std::vector<std::vector<std::uint32_t>> bonesOfFace(faces);
    std::uint32_t influenceCount = 1;
    for (std::uint32_t f = 0; f < faces; ++f) {
        std::uint32_t unlimited = 0;
        bonesOfFace[f] = faceBones(influences, &source.indices[3 * f], maxInfluences, unlimited);
        out.maxFaceInfluences = std::max(out.maxFaceInfluences, unlimited);
        if (unlimited > maxInfluences) {
            out.limitedFaceCount++;
        }
        influenceCount = std::max(influenceCount, static_cast<std::uint32_t>(bonesOfFace[f].size()));
    }

    // Faces in attribute order; each goes into the first combination of its attribute that can take
    // its bones, or starts a new one.
    const SortedFaces sorted = sortFacesByAttribute(source);
    struct Group {
        std::uint32_t attribId;
        std::vector<std::uint32_t> bones;
        std::vector<std::uint32_t> faces;
    };
    std::vector<Group> groups;
    std::size_t firstOfAttribute = 0;
    for (std::uint32_t f : sorted.faceOrder) {
        const std::uint32_t attribute = source.attributes[f];
        if (groups.empty() || groups.back().attribId != attribute) {
            firstOfAttribute = groups.size();
        }
        bool placed = false;
        for (std::size_t g = firstOfAttribute; g < groups.size() && !placed; ++g) {
            std::vector<std::uint32_t> joined = unite(groups[g].bones, bonesOfFace[f]);
            if (joined.size() <= influenceCount) {
                groups[g].bones = std::move(joined);
                groups[g].faces.push_back(f);
                placed = true;
            }
        }
        if (!placed) {
            groups.push_back(Group{attribute, bonesOfFace[f], {f}});
        }
    }

    auto mesh = std::make_shared<Mesh>();
    mesh->components = source.components;
    mesh->blendWeightCount = influenceCount - 1;
    for (std::uint32_t c = 0; c < groups.size(); ++c) {
        const Group& group = groups[c];
        BoneCombination combination;
        combination.attribId = group.attribId;
        combination.faceStart = faceCount(*mesh);
        combination.faceCount = static_cast<std::uint32_t>(group.faces.size());
        combination.vertexStart = static_cast<std::uint32_t>(mesh->vertices.size());
        combination.boneIds.assign(influenceCount, unusedBone);
        std::copy(group.bones.begin(), group.bones.end(), combination.boneIds.begin());

        std::unordered_map<std::uint32_t, std::uint32_t> copies; // source vertex -> blended vertex
        for (std::uint32_t f : group.faces) {
            for (int k = 0; k < 3; ++k) {
                const std::uint32_t v = source.indices[3 * f + k];
                auto [it, added] = copies.emplace(v, static_cast<std::uint32_t>(mesh->vertices.size()));
                if (added) {
                    MeshVertex vertex = source.vertices[v];
                    float weights[deviceBlendMatrices] = {0, 0, 0, 0};
                    float total = 0;
                    for (std::uint32_t place = 0; place < group.bones.size() && place < deviceBlendMatrices;
                         ++place) {
                        for (const Influence& e : influences[v]) {
                            if (e.first == group.bones[place]) {
                                weights[place] = e.second;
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
                mesh->indices.push_back(it->second);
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

#include "model/allocate_hierarchy.h"

#include "model/effect/figure_effect.h"
#include "model/gpu_mesh.h"
#include "platform/gfx/device.h"
#include "platform/gfx/effect.h"
#include "platform/gfx/mesh.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace tessivo {

namespace {

// The container's GPU mesh, made again when its CPU mesh was replaced.
GfxMesh* gpuMeshOf(ModelMeshContainer& container) {
    const Mesh* mesh = container.meshData.mesh.get();
    if (!mesh) {
        return nullptr;
    }
    if (!container.gpuMesh || container.gpuMeshSource != mesh) {
        container.gpuMesh = makeGfxMesh(*mesh);
        container.gpuMeshSource = mesh;
    }
    return container.gpuMesh.get();
}

GfxMaterial deviceMaterial(const Material& m) {
    GfxMaterial out;
    out.diffuse = m.diffuse;
    out.ambient = m.ambient;
    out.specular = m.specular;
    out.emissive = m.emissive;
    out.power = m.power;
    return out;
}

// Bone b's matrix: its offset, then the combined matrix of its frame.
Mat4 boneMatrix(const ModelMeshContainer& container, std::uint32_t b) {
    return matrixMultiply(container.boneOffsets[b], *container.boneMatrixPointers[b]);
}

// True when bone id b can be drawn (linked and inside the skin).
bool usableBone(const ModelMeshContainer& container, std::uint32_t b) {
    return b != unusedBone && b < container.boneOffsets.size() && b < container.boneMatrixPointers.size() &&
           container.boneMatrixPointers[b] != nullptr;
}


// Frames in drawing order: a frame's containers, then the walk of its sibling, then that of its
// first child. Along one sibling chain that is every frame's containers in order, then the
// children's walks from the last sibling back to the first; recursion stays as deep as the tree.
template <typename Draw> void walkFrames(Frame* frame, Draw& draw) {
    std::vector<Frame*> chain;
    for (; frame; frame = frame->frameSibling) {
        for (MeshContainer* c = frame->meshContainer; c; c = c->nextMeshContainer) {
            draw(*static_cast<ModelMeshContainer*>(c), *static_cast<ModelFrame*>(frame));
        }
        chain.push_back(frame);
    }
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        walkFrames((*it)->frameFirstChild, draw);
    }
}

// The matrices of every bone combination, `places` per combination in combination order. A place
// whose bone cannot be drawn keeps the previous combination's matrix (zero before the first: such
// a place carries no weight), as one matrix array reused from combination to combination does.
std::vector<Mat4> combinationPalettes(const ModelMeshContainer& container, int places) {
    const Mat4 zero{{{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}};
    const std::size_t width = static_cast<std::size_t>(places);
    std::vector<Mat4> current(width, zero);
    std::vector<Mat4> palettes;
    palettes.reserve(width * container.combinationCount);
    for (std::uint32_t i = 0; i < container.combinationCount; ++i) {
        const BoneCombination& combination = container.boneCombinations[i];
        for (std::size_t j = 0; j < width; ++j) {
            const std::uint32_t b = combination.boneIds[j];
            if (usableBone(container, b)) {
                current[j] = boneMatrix(container, b);
            }
        }
        palettes.insert(palettes.end(), current.begin(), current.end());
    }
    return palettes;
}

const Mat4* paletteOf(const std::vector<Mat4>& palettes, std::uint32_t combination, int places) {
    return palettes.data() + static_cast<std::size_t>(combination) * static_cast<std::size_t>(places);
}

// What a skinning of the container depends on: the place count, which combinations are drawn and
// their matrices. The same record means the captured vertices are still those of this frame.
std::vector<float> skinningRecord(const std::vector<Mat4>& palettes, int places,
                                  const std::vector<bool>& drawn) {
    std::vector<float> record;
    record.reserve(1 + drawn.size() + palettes.size() * 16);
    record.push_back(static_cast<float>(places));
    for (bool d : drawn) {
        record.push_back(d ? 1.0f : 0.0f);
    }
    for (const Mat4& m : palettes) {
        record.insert(record.end(), &m.m[0][0], &m.m[0][0] + 16);
    }
    return record;
}

// Bitwise comparison, so that a NaN in a matrix still compares equal to itself.
bool sameRecord(const std::vector<float>& a, const std::vector<float>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

// Keeps the first failure of a drawing step; later steps still draw.
void keepFirstFailure(HRESULT& kept, HRESULT step) {
    if (!failed(kept) && failed(step)) {
        kept = step;
    }
}

} // namespace

const TextureRef* CAllocateHierarchy::drawnTexture(const ModelMeshContainer& container,
                                                   std::uint32_t material) const {
    if (material < container.materialTextures.size() && container.materialTextures[material]) {
        return &container.materialTextures[material];
    }
    if (material < container.numMaterials && whiteStandIn_ && drawUntexturedSubsets()) {
        return &whiteStandIn_;
    }
    return nullptr;
}

HRESULT CAllocateHierarchy::drawContainerPlain(GfxDevice& device, ModelMeshContainer& container,
                                               ModelFrame& frame) {
    GfxMesh* mesh = gpuMeshOf(container);
    if (!mesh) {
        return S_OK;
    }
    HRESULT result = S_OK;
    if (!container.skinInfo) {
        setRenderState(device, GfxRenderState::VertexBlend, 0);
        setTransform(device, GfxTransform::World0, frame.combinedMatrix);
        for (std::uint32_t i = 0; i < container.numMaterials; ++i) {
            if (const TextureRef* texture = drawnTexture(container, i)) {
                setMaterial(device, deviceMaterial(container.materials[i]));
                setTexture(device, 0, *texture);
                keepFirstFailure(result, drawSubset(device, *mesh, i));
            }
        }
        return result;
    }
    for (std::uint32_t i = 0; i < container.combinationCount; ++i) {
        const BoneCombination& combination = container.boneCombinations[i];
        std::uint32_t lastUsed = 0;
        for (std::uint32_t j = 0; j < container.influenceCount && j < deviceBlendMatrices; ++j) {
            if (combination.boneIds[j] != unusedBone) {
                lastUsed = j;
            }
        }
        setRenderState(device, GfxRenderState::VertexBlend, lastUsed);
        for (std::uint32_t j = 0; j < container.influenceCount && j < deviceBlendMatrices; ++j) {
            if (usableBone(container, combination.boneIds[j])) {
                setTransform(device, gfxWorldMatrix(static_cast<int>(j)),
                             boneMatrix(container, combination.boneIds[j]));
            }
        }
        if (const TextureRef* texture = drawnTexture(container, combination.attribId)) {
            setMaterial(device, deviceMaterial(container.materials[combination.attribId]));
            setTexture(device, 0, *texture);
            keepFirstFailure(result, drawSubset(device, *mesh, i));
        }
    }
    return result;
}

HRESULT CAllocateHierarchy::drawContainerWithEffect(GfxDevice& device, ModelMeshContainer& container,
                                                    ModelFrame& frame, GfxEffect& effect) {
    GfxMesh* mesh = gpuMeshOf(container);
    if (!mesh) {
        return S_OK;
    }
    HRESULT result = S_OK;
    unsigned passes = 0;
    if (!container.skinInfo) {
        effect.setMatrixArray("g_mWorld", &frame.combinedMatrix, 1);
        effect.setInt("g_blendNum", 1);
        effect.begin(&passes, 0);
        for (unsigned p = 0; p < passes; ++p) {
            effect.beginPass(p);
            for (std::uint32_t i = 0; i < container.numMaterials; ++i) {
                if (const TextureRef* texture = drawnTexture(container, i)) {
                    effect.setVector("g_vMaterial", container.materials[i].diffuse);
                    effect.setTexture("g_txScene", *texture);
                    effect.commitChanges();
                    keepFirstFailure(result, drawSubset(device, *mesh, i));
                }
            }
            effect.endPass();
        }
        effect.end();
        return result;
    }
    const int places = static_cast<int>(std::min(container.influenceCount, deviceBlendMatrices));
    std::vector<Mat4> palettes;
    try {
        palettes = combinationPalettes(container, places);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    if (skinOncePerFrame && drawSkinnedOnce(device, container, *mesh, effect, palettes, places, result)) {
        return result;
    }
    for (std::uint32_t i = 0; i < container.combinationCount; ++i) {
        const BoneCombination& combination = container.boneCombinations[i];
        effect.setMatrixArray("g_mWorld", paletteOf(palettes, i, places), places);
        if (const TextureRef* texture = drawnTexture(container, combination.attribId)) {
            effect.setVector("g_vMaterial", container.materials[combination.attribId].diffuse);
            effect.setTexture("g_txScene", *texture);
            effect.setInt("g_blendNum", places);
            effect.begin(&passes, 0);
            for (unsigned p = 0; p < passes; ++p) {
                effect.beginPass(p);
                keepFirstFailure(result, drawSubset(device, *mesh, i));
                effect.endPass();
            }
            effect.end();
        }
    }
    return result;
}

bool CAllocateHierarchy::drawSkinnedOnce(GfxDevice& device, ModelMeshContainer& container, GfxMesh& mesh,
                                         GfxEffect& effect, const std::vector<Mat4>& palettes, int places,
                                         HRESULT& result) {
    const std::string technique = effect.technique();
    const std::string streamed = technique + kSkinnedTechniqueSuffix;
    if (failed(effect.setTechnique(kSkinVerticesTechnique))) {
        return false;
    }
    if (failed(effect.setTechnique(streamed))) {
        effect.setTechnique(technique);
        return false;
    }
    std::vector<const TextureRef*> textures(container.combinationCount, nullptr);
    std::vector<bool> drawn(container.combinationCount, false);
    for (std::uint32_t i = 0; i < container.combinationCount; ++i) {
        textures[i] = drawnTexture(container, container.boneCombinations[i].attribId);
        drawn[i] = textures[i] != nullptr;
    }
    std::vector<float> record = skinningRecord(palettes, places, drawn);
    // Both loops stay inside one pass and send each combination's values with commitChanges: the
    // program is not switched for every combination.
    unsigned passes = 0;
    effect.setInt("g_blendNum", places);
    if (!sameRecord(record, streamBlendedWith(mesh))) {
        effect.setTechnique(kSkinVerticesTechnique);
        HRESULT skinned = S_OK;
        effect.begin(&passes, 0);
        effect.beginPass(0);
        for (std::uint32_t i = 0; i < container.combinationCount; ++i) {
            if (drawn[i]) {
                effect.setMatrixArray("g_mWorld", paletteOf(palettes, i, places), places);
                effect.commitChanges();
                keepFirstFailure(skinned, streamSubset(device, mesh, i));
            }
        }
        effect.endPass();
        effect.end();
        // A failed subset is skinned (and fails) again next time, like drawing it directly.
        setStreamBlendedWith(mesh, failed(skinned) ? std::vector<float>{} : std::move(record));
    }
    // Combinations drawn one after the other with the same colour and texture go in one call.
    auto colourOf = [&](std::uint32_t i) -> const Vec4& {
        return container.materials[container.boneCombinations[i].attribId].diffuse;
    };
    std::vector<std::vector<std::uint32_t>> runs;
    for (std::uint32_t i = 0; i < container.combinationCount; ++i) {
        if (!drawn[i]) {
            continue;
        }
        const std::uint32_t first = runs.empty() ? i : runs.back().front();
        const bool sameLook = !runs.empty() && textures[first]->get() == textures[i]->get() &&
                              std::memcmp(&colourOf(first), &colourOf(i), sizeof(Vec4)) == 0;
        if (!sameLook) {
            runs.emplace_back();
        }
        runs.back().push_back(i);
    }
    effect.setTechnique(streamed);
    effect.begin(&passes, 0);
    for (unsigned p = 0; p < passes; ++p) {
        effect.beginPass(p);
        for (const std::vector<std::uint32_t>& run : runs) {
            effect.setVector("g_vMaterial", colourOf(run.front()));
            effect.setTexture("g_txScene", *textures[run.front()]);
            effect.commitChanges();
            keepFirstFailure(result, drawStreamedSubsets(device, mesh, run));
        }
        effect.endPass();
    }
    effect.end();
    // The parameters are left as drawing every combination in turn leaves them.
    if (container.combinationCount > 0) {
        effect.setMatrixArray("g_mWorld", paletteOf(palettes, container.combinationCount - 1, places), places);
    }
    effect.setTechnique(technique);
    return true;
}

HRESULT CAllocateHierarchy::drawPlainModel(GfxDevice& device) {
    HRESULT result = S_OK;
    auto draw = [&](ModelMeshContainer& c, ModelFrame& f) {
        keepFirstFailure(result, drawContainerPlain(device, c, f));
    };
    walkFrames(rootFrame, draw);
    return result;
}

HRESULT CAllocateHierarchy::drawModelWithEffect(GfxDevice& device, GfxEffect& effect) {
    HRESULT result = S_OK;
    auto draw = [&](ModelMeshContainer& c, ModelFrame& f) {
        keepFirstFailure(result, drawContainerWithEffect(device, c, f, effect));
    };
    walkFrames(rootFrame, draw);
    return result;
}

} // namespace tessivo

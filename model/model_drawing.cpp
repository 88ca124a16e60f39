#include "model/allocate_hierarchy.h"

#include "model/gpu_mesh.h"
#include "platform/gfx/device.h"
#include "platform/gfx/effect.h"
#include "platform/gfx/mesh.h"

#include <algorithm>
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
    if (!container.skinInfo) {
        setRenderState(device, GfxRenderState::VertexBlend, 0);
        setTransform(device, GfxTransform::World0, frame.combinedMatrix);
        for (std::uint32_t i = 0; i < container.numMaterials; ++i) {
            if (const TextureRef* texture = drawnTexture(container, i)) {
                setMaterial(device, deviceMaterial(container.materials[i]));
                setTexture(device, 0, *texture);
                drawSubset(device, *mesh, i);
            }
        }
        return S_OK;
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
            drawSubset(device, *mesh, i);
        }
    }
    return S_OK;
}

HRESULT CAllocateHierarchy::drawContainerWithEffect(GfxDevice& device, ModelMeshContainer& container,
                                                    ModelFrame& frame, GfxEffect& effect) {
    GfxMesh* mesh = gpuMeshOf(container);
    if (!mesh) {
        return S_OK;
    }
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
                    drawSubset(device, *mesh, i);
                }
            }
            effect.endPass();
        }
        effect.end();
        return S_OK;
    }
    // One matrix per bone place; places that never get a bone stay zero (they carry no weight).
    std::vector<Mat4> skin;
    const Mat4 zero{{{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}};
    try {
        skin.assign(std::max<std::size_t>(deviceBlendMatrices, container.boneOffsets.size()), zero);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    const int places = static_cast<int>(std::min(container.influenceCount, deviceBlendMatrices));
    for (std::uint32_t i = 0; i < container.combinationCount; ++i) {
        const BoneCombination& combination = container.boneCombinations[i];
        for (int j = 0; j < places; ++j) {
            const std::uint32_t b = combination.boneIds[static_cast<std::size_t>(j)];
            if (usableBone(container, b)) {
                skin[static_cast<std::size_t>(j)] = boneMatrix(container, b);
            }
        }
        effect.setMatrixArray("g_mWorld", skin.data(), places);
        if (const TextureRef* texture = drawnTexture(container, combination.attribId)) {
            effect.setVector("g_vMaterial", container.materials[combination.attribId].diffuse);
            effect.setTexture("g_txScene", *texture);
            effect.setInt("g_blendNum", places);
            effect.begin(&passes, 0);
            for (unsigned p = 0; p < passes; ++p) {
                effect.beginPass(p);
                drawSubset(device, *mesh, i);
                effect.endPass();
            }
            effect.end();
        }
    }
    return S_OK;
}

HRESULT CAllocateHierarchy::drawPlainModel(GfxDevice& device) {
    auto draw = [&](ModelMeshContainer& c, ModelFrame& f) { drawContainerPlain(device, c, f); };
    walkFrames(rootFrame, draw);
    return S_OK;
}

HRESULT CAllocateHierarchy::drawModelWithEffect(GfxDevice& device, GfxEffect& effect) {
    auto draw = [&](ModelMeshContainer& c, ModelFrame& f) { drawContainerWithEffect(device, c, f, effect); };
    walkFrames(rootFrame, draw);
    return S_OK;
}

} // namespace tessivo

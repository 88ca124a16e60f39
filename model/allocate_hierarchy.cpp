/*
 * Builds, links and frees the frame tree of one model. A load passes this object to the loader as
 * its allocator, so frames, mesh containers and material textures are made here while the file is
 * read. The finished tree then gets its own clone of the file's controller and pointers from skin
 * bones to frame matrices. After that, computeCombinedMatrices refreshes the matrices those
 * pointers refer to, and destroyModel gives everything back through the same allocator methods.
 */
#include "model/allocate_hierarchy.h"

#include "platform/event_log/event_log.h"
#include "model/asset_loaders.h"
#include "model/texture_directory.h"
#include "common/path/windows_path.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <new>

namespace tessivo {

namespace {

// Adjacency entry for a triangle edge with no neighbouring face.
constexpr std::uint32_t noNeighbour = 0xFFFFFFFFu;

// Depth-first over frames: the frame's containers, then its sibling, then its first child.
template <typename Visit> HRESULT forEachContainer(Frame* frame, Visit&& visit) {
    for (; frame; frame = frame->frameSibling) {
        for (MeshContainer* c = frame->meshContainer; c; c = c->nextMeshContainer) {
            // The cast relies on the tree's containers having been made by CreateMeshContainer,
            // which allocates ModelMeshContainer.
            const HRESULT result = visit(*static_cast<ModelMeshContainer*>(c));
            if (failed(result)) {
                return result;
            }
        }
        // Children are walked before the loop goes on to the next sibling. The first failure ends
        // the whole walk and is passed up unchanged.
        const HRESULT result = forEachContainer(frame->frameFirstChild, visit);
        if (failed(result)) {
            return result;
        }
    }
    return S_OK;
}

// A frame's combined matrix must be ready before its children are visited, because they multiply
// by it. With a root matrix at (0, 0, 50), a frame offset of (1, 0, 0) and a child offset of (0,
// 2, 0), the child ends at (1, 2, 50). Siblings share the same parent matrix.
void combine(Frame* frame, const Mat4* parent) {
    for (; frame; frame = frame->frameSibling) {
        auto* model = static_cast<ModelFrame*>(frame);
        model->combinedMatrix =
            parent ? matrixMultiply(model->transformationMatrix, *parent) : model->transformationMatrix;
        combine(model->frameFirstChild, &model->combinedMatrix);
    }
}

} // namespace

CAllocateHierarchy::~CAllocateHierarchy() {
    destroyModel();
}

HRESULT CAllocateHierarchy::CreateFrame(const std::string& name, Frame** outFrame) {
    if (!outFrame) {
        return E_INVALIDARG;
    }
    *outFrame = nullptr;
    ModelFrame* frame = new (std::nothrow) ModelFrame;
    if (!frame) {
        return E_OUTOFMEMORY;
    }
    try {
        frame->name = name;
    } catch (const std::bad_alloc&) {
        // Copying the name can throw. The frame has not been handed out yet, so it must be freed
        // here, and the caller sees null and an error code instead of an exception.
        delete frame;
        return E_OUTOFMEMORY;
    }
    *outFrame = frame;
    return S_OK;
}

// The container reaches the caller only after its mesh, materials, textures and skin are all in
// place; a failure on the way frees it and leaves the output null.
HRESULT CAllocateHierarchy::CreateMeshContainer(const std::string& name, const MeshData& meshData,
                                                const Material* materials,
                                                const EffectInstance* /*effectInstances*/,
                                                std::uint32_t materialCount, const std::uint32_t* adjacency,
                                                std::shared_ptr<SkinInfo> skinInfo,
                                                MeshContainer** outContainer) {
    if (!outContainer) {
        return E_INVALIDARG;
    }
    *outContainer = nullptr;
    if (meshData.type != MeshDataType::mesh || !meshData.mesh || meshData.mesh->components == 0 ||
        (materialCount > 0 && !materials)) {
        return E_FAIL;
    }
    ModelMeshContainer* container = new (std::nothrow) ModelMeshContainer;
    if (!container) {
        return E_OUTOFMEMORY;
    }
    HRESULT result = S_OK;
    try {
        container->name = name;
        const Mesh& mesh = *meshData.mesh;
        const std::uint32_t faces = faceCount(mesh);
        container->meshData.type = MeshDataType::mesh;
        // A mesh that has normals is shared with the loader's data. One without is cloned first,
        // so the normals are computed on the copy and the given mesh stays unchanged.
        if (mesh.components & vertexNormal) {
            container->meshData.mesh = meshData.mesh;
        } else {
            container->meshData.mesh = cloneMesh(mesh, mesh.components | vertexNormal);
            computeNormals(*container->meshData.mesh);
        }

        // At least one material, so a mesh without any still has a subset to draw, filled with
        // grey below.
        container->numMaterials = std::max<std::uint32_t>(1, materialCount);
        container->materials = new Material[container->numMaterials];
        container->materialTextures.assign(container->numMaterials, nullptr);
        // Three entries per triangle, one for each edge: 12 faces need 36. Without adjacency from
        // the file they are all marked as having no neighbour.
        container->adjacency = new std::uint32_t[static_cast<std::size_t>(faces) * 3];
        for (std::size_t i = 0; i < static_cast<std::size_t>(faces) * 3; ++i) {
            container->adjacency[i] = adjacency ? adjacency[i] : noNeighbour;
        }

        // Tallied over all containers of the load; adoptLoadedHierarchy reads the totals when the
        // tree is complete.
        untextured_.subsets += container->numMaterials;
        if (materialCount > 0) {
            const std::string textureFolder = joinWindowsPath(modelDirectory_, textureDirectory());
            for (std::uint32_t i = 0; i < materialCount; ++i) {
                container->materials[i] = materials[i];
                if (materials[i].textureFilename.empty()) {
                    ++untextured_.withoutTextureName;
                    continue;
                }
                // Every material makes its own texture, even when several name the same file.
                TextureRef texture = loadMaterialTexture(textureFolder, materials[i].textureFilename);
                container->materialTextures[i] = texture;
                // A second reference, dropped by destroyModel. It is null when no picture could be
                // loaded.
                createdTextures.push_back(texture);
                // From here on the texture at the same index in materialTextures stands for the
                // name.
                container->materials[i].textureFilename.clear();
            }
        } else {
            ++untextured_.withoutMaterial;
            Material& grey = container->materials[0];
            grey = Material{};
            grey.diffuse = Vec4{0.5f, 0.5f, 0.5f, 0.0f};
            grey.specular = grey.diffuse;
        }

        if (skinInfo) {
            container->skinInfo = skinInfo;
            // buildBlendedMesh drops meshData.mesh and converts from sourceMesh, so the unblended
            // mesh must be saved before that call.
            container->sourceMesh = container->meshData.mesh;
            container->boneOffsets.reserve(skinInfo->bones.size());
            for (const SkinBone& bone : skinInfo->bones) {
                // Copied in bone order, so boneOffsets[i] belongs to the same bone as
                // boneMatrixPointers[i] set by linkBoneMatrices.
                container->boneOffsets.push_back(bone.offset);
            }
            result = buildBlendedMesh(*container);
        }
    } catch (const std::bad_alloc&) {
        result = E_OUTOFMEMORY;
    }
    if (failed(result)) {
        // The one release point for both a failed skin conversion and an allocation that threw.
        DestroyMeshContainer(container);
        return result;
    }
    *outContainer = container;
    return S_OK;
}

HRESULT CAllocateHierarchy::DestroyFrame(Frame* frame) {
    delete static_cast<ModelFrame*>(frame);
    return S_OK;
}

// Accepts null. The material and adjacency arrays are raw allocations and must be freed by hand;
// the mesh, skin and texture references go with the container's own destructor.
HRESULT CAllocateHierarchy::DestroyMeshContainer(MeshContainer* base) {
    auto* container = static_cast<ModelMeshContainer*>(base);
    if (container) {
        delete[] container->materials;
        delete[] container->adjacency;
    }
    delete container;
    return S_OK;
}

HRESULT CAllocateHierarchy::buildBlendedMesh(ModelMeshContainer& container) {
    if (!container.skinInfo) {
        return S_OK;
    }
    // The earlier result is dropped before converting, so a failure leaves no old mesh or bone
    // combinations that could be drawn by mistake.
    container.meshData.mesh.reset();
    container.boneCombinations.clear();
    container.combinationCount = 0;
    container.influenceCount = 0;
    if (!container.sourceMesh) {
        return E_FAIL;
    }
    BlendedMesh blended;
    const HRESULT result =
        convertToBlendedMesh(*container.skinInfo, *container.sourceMesh, deviceBlendMatrices, blended);
    if (failed(result)) {
        return result;
    }
    container.meshData.mesh = blended.mesh;
    container.influenceCount = blended.influenceCount;
    // The count must be taken before the next line moves the combinations out.
    container.combinationCount = static_cast<std::uint32_t>(blended.combinations.size());
    container.boneCombinations = std::move(blended.combinations);
    container.limitedFaceCount = blended.limitedFaceCount;
    return S_OK;
}

// For "D:\Art\bat.bmp" this tries the name as written in textureFolder, then "bat.bmp" there, then
// "bat.bmp" beside the model. A plain "bat.bmp" has no directory part to strip, so it gets the
// first attempt only.
TextureRef CAllocateHierarchy::loadMaterialTexture(const std::string& textureFolder, const std::string& name) {
    TextureRef texture;
    if (!failed(createTextureFromAssetIn(textureFolder, name, texture)) && texture) {
        return texture;
    }
    // Exporters write the path of the author's machine ("D:\\Art\\bat.bmp", "..\\textures\\bat.bmp");
    // the scene ships the picture beside the model.
    const std::string fileName = windowsFileNamePart(name);
    if (!fileName.empty() && fileName != name) {
        for (const std::string& folder : {textureFolder, modelDirectory_}) {
            if (!failed(createTextureFromAssetIn(folder, fileName, texture)) && texture) {
                const std::string found = std::filesystem::path(joinWindowsPath(folder, fileName)).lexically_normal();
                writeLogText("INFO: Texture " + name + " not found; loaded " + found + " instead\n");
                return texture;
            }
        }
    }
    // Remembered for the note written after the load. The null result leaves the subset without a
    // texture but does not fail the model.
    untextured_.unloadedTextures.push_back(name);
    return nullptr;
}

HRESULT CAllocateHierarchy::loadFromFile(const std::string& path) {
    if (path.size() > maxAssetPathLength) {
        return E_INVALIDARG;
    }
    // Must be reset before the loader runs, because CreateMeshContainer adds to these counts
    // during the load.
    untextured_ = UntexturedSubsets{};
    // Material textures are found relative to the model file's own directory.
    modelDirectory_ = windowsDirectoryPart(resolveWindowsPath("", path));
    Frame* root = nullptr;
    std::shared_ptr<AnimationController> fileController;
    const HRESULT result = loadMeshHierarchyFromAsset(path, *this, &root, &fileController);
    // The directory is needed only while the loader calls back into CreateMeshContainer.
    modelDirectory_.clear();
    return adoptLoadedHierarchy(path, result, root, fileController);
}

HRESULT CAllocateHierarchy::loadFromMemory(const void* bytes, std::size_t length) {
    untextured_ = UntexturedSubsets{};
    Frame* root = nullptr;
    std::shared_ptr<AnimationController> fileController;
    const HRESULT result = loadMeshHierarchyFromMemory(bytes, length, *this, &root, &fileController);
    return adoptLoadedHierarchy("(a model in memory)", result, root, fileController);
}

// Takes over root whatever the result: a failed load may still have built part of a tree, which is
// freed here. On success the order matters, since linking bones searches the tree from rootFrame.
HRESULT CAllocateHierarchy::adoptLoadedHierarchy(const std::string& path, HRESULT result, Frame* root,
                                                 const std::shared_ptr<AnimationController>& fileController) {
    rootFrame = static_cast<ModelFrame*>(root);
    if (failed(result)) {
        frameDestroy(rootFrame, *this);
        rootFrame = nullptr;
        return result;
    }
    // Stays null when the file has no animation, which lets addAnimation offer this model a
    // controller later.
    animController.reset();
    if (fileController) {
        const AnimationController& c = *fileController;
        // Tracks are raised to the number of sets when fewer: a file with 2 tracks and 5 sets gets
        // a clone with 5 tracks.
        result = cloneAnimationController(c, c.maxOutputs, c.maxSets, std::max(c.maxTracks, c.maxSets),
                                          c.maxEvents, animController);
        if (failed(result)) {
            destroyModel();
            return result;
        }
    }
    result = linkBoneMatrices(rootFrame);
    if (failed(result)) {
        // A bone without its frame could never be drawn: the model is left empty, as after any
        // other failed load.
        destroyModel();
        return result;
    }
    if (untextured_.count() > 0) {
        // Invisible subsets are the hardest mistake to find: say so once per model.
        std::fprintf(stderr, "tessivo: %s\n", untexturedSubsetsNote(path, untextured_).c_str());
        const std::uint8_t white[4] = {255, 255, 255, 255};
        // One opaque white pixel, made only when at least one subset lacks a texture.
        whiteStandIn_ = createTextureFromPixels(white, 1, 1, 4, false);
    }
    return S_OK;
}

// Stores the address of each bone frame's combinedMatrix rather than its value, so later calls of
// computeCombinedMatrices reach the skin without linking again. The pointers are valid only as
// long as the frames live.
HRESULT CAllocateHierarchy::linkBoneMatrices(Frame* frame) {
    return forEachContainer(frame, [this](ModelMeshContainer& container) -> HRESULT {
        if (!container.skinInfo) {
            return S_OK;
        }
        container.boneMatrixPointers.assign(container.skinInfo->bones.size(), nullptr);
        for (std::size_t i = 0; i < container.skinInfo->bones.size(); ++i) {
            // Searches the whole model from rootFrame, since a bone may lie outside the branch
            // that holds its mesh.
            ModelFrame* bone = findFrame(container.skinInfo->bones[i].name);
            if (!bone) {
                return E_FAIL;
            }
            container.boneMatrixPointers[i] = &bone->combinedMatrix;
        }
        return S_OK;
    });
}

// A null rootMatrix leaves the top frames with their own transformation as the combined one.
HRESULT CAllocateHierarchy::computeCombinedMatrices(const Mat4* rootMatrix) {
    combine(rootFrame, rootMatrix);
    return S_OK;
}

ModelFrame* CAllocateHierarchy::findFrame(const std::string& name) const {
    return static_cast<ModelFrame*>(frameFind(rootFrame, name));
}

// Only the frame's first container is considered. A replaced texture that the load created stays
// referenced by createdTextures until destroyModel.
void CAllocateHierarchy::setMaterialTexture(const std::string& frameName, std::uint32_t materialIndex,
                                            TextureRef texture) {
    if (!texture) {
        return;
    }
    ModelFrame* frame = findFrame(frameName);
    if (!frame || !frame->meshContainer) {
        return;
    }
    auto* container = static_cast<ModelMeshContainer*>(frame->meshContainer);
    if (materialIndex < container->numMaterials) {
        container->materialTextures[materialIndex] = std::move(texture);
    }
}

// Serves the destructor, failed loads and figure teardown. The members are emptied as they are
// released, so a second call, such as the destructor after destroyFigure, finds nothing left to
// free.
void CAllocateHierarchy::destroyModel() {
    for (TextureRef& texture : createdTextures) {
        texture.reset();
    }
    // Passing this object sends the frames and containers back through DestroyFrame and
    // DestroyMeshContainer, which match how they were allocated.
    frameDestroy(rootFrame, *this);
    rootFrame = nullptr;
    createdTextures.clear();
    whiteStandIn_.reset();
    animController.reset();
}

// Computes one sphere per mesh container, averages their centres and widens the radius until it
// covers them all. Both outputs are zeroed first, so they are defined even when the frame is null.
HRESULT frameCalculateBoundingSphere(const Frame* frame, Vec3& centre, float& radius) {
    centre = Vec3{};
    radius = 0;
    struct Sphere {
        Vec3 centre;
        float radius;
    };
    std::vector<Sphere> spheres;
    // The lambda receives itself as self because it has no name to recurse by.
    auto visit = [&](auto&& self, const Frame* f, const Mat4& parent) -> void {
        const Mat4 world = matrixMultiply(f->transformationMatrix, parent);
        for (const MeshContainer* c = f->meshContainer; c; c = c->nextMeshContainer) {
            const Mesh* mesh = c->meshData.mesh.get();
            if (!mesh || mesh->vertices.empty()) {
                continue;
            }
            std::vector<Vec3> points;
            points.reserve(mesh->vertices.size());
            for (const MeshVertex& v : mesh->vertices) {
                // Points are transformed before the sphere is fitted, so scaling in these frames
                // is included in the radius.
                points.push_back(transformCoord(v.position, world));
            }
            Sphere s;
            computeBoundingSphere(points.data(), points.size(), s.centre, s.radius);
            spheres.push_back(s);
        }
        // Siblings are walked only among children, so the siblings of the starting frame stay out
        // of the sphere.
        for (const Frame* child = f->frameFirstChild; child; child = child->frameSibling) {
            self(self, child, world);
        }
    };
    if (!frame) {
        return E_INVALIDARG;
    }
    visit(visit, frame, matrixIdentity());
    // A branch without vertices is a success with a zero radius at the origin, so it acts as a
    // point.
    if (spheres.empty()) {
        return S_OK;
    }
    Vec3 sum;
    for (const Sphere& s : spheres) {
        sum = add(sum, s.centre);
    }
    // Spheres of radius 1 at x = 0 and radius 2 at x = 10 give a centre at x = 5 and a radius of
    // max(5 + 1, 5 + 2) = 7.
    centre = scale(sum, 1.0f / static_cast<float>(spheres.size()));
    for (const Sphere& s : spheres) {
        radius = std::max(radius, length(subtract(s.centre, centre)) + s.radius);
    }
    return S_OK;
}

} // namespace tessivo

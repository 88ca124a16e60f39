#pragma once
// One loaded .X model: the allocator that the hierarchy loader calls back into, which is also the
// model itself. It keeps the frame tree (ModelFrame records carrying ModelMeshContainer records),
// the animation controller and the textures created for its materials.
#include "model/texture_ref.h"
#include "model/untextured_subsets.h"
#include "model/anim/animation_controller.h"
#include "model/hierarchy/hierarchy.h"
#include "common/math/math3d.h"
#include "common/result/result.h"
#include "model/mesh/mesh.h"
#include "model/mesh/skin.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tessivo {

class GfxEffect;
struct GfxDevice;
struct GfxMesh;

// A frame with the matrix drawing uses: its own matrix times its ancestors' times the root matrix
// last given to computeCombinedMatrices (identity until then).
struct ModelFrame : Frame {
    Mat4 combinedMatrix;
};

// A mesh container with what drawing needs. For a skinned container meshData.mesh is the blended
// mesh and sourceMesh the mesh as loaded (with normals).
struct ModelMeshContainer : MeshContainer {
    std::vector<TextureRef> materialTextures;      // numMaterials entries; null: not drawn
    std::shared_ptr<Mesh> sourceMesh;              // skinned only
    std::uint32_t combinationCount = 0;            // skinned only
    std::uint32_t influenceCount = 0;              // skinned only: places per combination
    std::vector<BoneCombination> boneCombinations; // skinned only, one per blended subset
    std::vector<Mat4*> boneMatrixPointers;         // per bone: combinedMatrix of its frame
    std::vector<Mat4> boneOffsets;                 // per bone: copy of the skin's offset matrix
    std::uint32_t limitedFaceCount = 0;            // faces that had more bones than the device blends
    std::shared_ptr<GfxMesh> gpuMesh;              // made from meshData.mesh when first drawn
    const Mesh* gpuMeshSource = nullptr;           // the mesh gpuMesh was made from
};

// The playback types a selection may ask for.
inline constexpr PlaybackType playLoop = PlaybackType::loop;
inline constexpr PlaybackType playOnce = PlaybackType::once;

// The model and its allocator. Not copyable; destroy with destroyModel (the destructor does it too).
class CAllocateHierarchy final : public AllocateHierarchy {
public:
    CAllocateHierarchy() = default;
    CAllocateHierarchy(const CAllocateHierarchy&) = delete;
    CAllocateHierarchy& operator=(const CAllocateHierarchy&) = delete;
    ~CAllocateHierarchy();

    // Allocation interface (called by the hierarchy loader and frameDestroy).
    HRESULT CreateFrame(const std::string& name, Frame** outFrame) override;
    HRESULT CreateMeshContainer(const std::string& name, const MeshData& meshData, const Material* materials,
                                const EffectInstance* effectInstances, std::uint32_t materialCount,
                                const std::uint32_t* adjacency, std::shared_ptr<SkinInfo> skinInfo,
                                MeshContainer** outContainer) override;
    HRESULT DestroyFrame(Frame* frame) override;
    HRESULT DestroyMeshContainer(MeshContainer* container) override;

    // Loads the model from an enciphered .X asset (path written the Windows way or ours). Material
    // textures are looked for in the texture directory, relative to the model file's directory.
    // On failure the model has no frame tree and no controller, and the loader's code is returned.
    HRESULT loadFromFile(const std::string& path);

    // The same from the plain bytes of a .X file already in memory; material textures are looked
    // for in the texture directory, relative to the current directory.
    HRESULT loadFromMemory(const void* bytes, std::size_t length);

    // Recomputes every frame's combinedMatrix below rootMatrix (null: none). Returns 0.
    HRESULT computeCombinedMatrices(const Mat4* rootMatrix);

    // First frame of that exact name, depth first from rootFrame, or null.
    ModelFrame* findFrame(const std::string& name) const;

    // Gives material materialIndex of the first container of the named frame another texture.
    // Nothing happens for a null texture, a missing frame or container, or an index out of range.
    void setMaterialTexture(const std::string& frameName, std::uint32_t materialIndex, TextureRef texture);

    // Releases the created textures, the frame tree and the controller.
    void destroyModel();

    // Links every skinned container's bones to the combinedMatrix of the frames they name; E_FAIL
    // when a bone names a frame the tree lacks.
    HRESULT linkBoneMatrices(Frame* frame);

    // Rebuilds a skinned container's blended mesh from its sourceMesh (rigid ones: 0).
    HRESULT buildBlendedMesh(ModelMeshContainer& container);

    // The controller, or null (no reference added for the caller to release).
    AnimationController* getAnimController() const { return animController.get(); }

    // Takes controller when the model has none (E_FAIL otherwise, or for null), binding its outputs
    // to this model's frames of the same names; names that match no frame stay unbound.
    HRESULT adoptAnimController(std::shared_ptr<AnimationController> controller);

    // Advances the controller by seconds (0 without a controller).
    HRESULT stepAnimation(double seconds);

    // Rebuilds animation set index under playbackType and plays it on track 0 from time 0. An
    // animation that names a frame this model lacks drives nothing; the others play. Fails (leaving
    // the old set playing) for an index out of range or a failed registration. 0 without a
    // controller.
    HRESULT selectAnimationSet(std::uint32_t index, PlaybackType playbackType);

    // Draws every container with the fixed-function path and the device's vertex blending, using
    // the combined matrices last computed. Subsets whose material has no texture are not drawn.
    // Returns 0. GL thread only.
    HRESULT drawPlainModel(GfxDevice& device);

    // Draws every container with effect (technique chosen and per-frame parameters set by the
    // caller), setting g_mWorld, g_blendNum, g_vMaterial and g_txScene. Returns 0. GL thread only.
    HRESULT drawModelWithEffect(GfxDevice& device, GfxEffect& effect);

    // One container of the plain walk (frame: the frame carrying it).
    HRESULT drawContainerPlain(GfxDevice& device, ModelMeshContainer& container, ModelFrame& frame);

    // One container of the effect walk; E_OUTOFMEMORY when its matrix array cannot be had.
    HRESULT drawContainerWithEffect(GfxDevice& device, ModelMeshContainer& container, ModelFrame& frame,
                                    GfxEffect& effect);

    // The skinned container's bone combinations drawn with the effect's technique from vertices
    // skinned once (again only when its matrices or drawn subsets changed). False, drawing nothing,
    // when the effect has no such technique for the current one.
    bool drawSkinnedOnce(GfxDevice& device, ModelMeshContainer& container, GfxMesh& mesh, GfxEffect& effect,
                         const std::vector<Mat4>& palettes, int places, HRESULT& result);

    // True (the default): a skinned container drawn with the figure effect is skinned once for both
    // passes (the same pixels, fewer vertex computations). False skins it in every pass.
    bool skinOncePerFrame = true;

    ModelFrame* rootFrame = nullptr;
    std::shared_ptr<AnimationController> animController;
    std::vector<TextureRef> createdTextures; // every material texture made at load, null for failures

    // What the load found about subsets without texture (see model/untextured_subsets.h).
    const UntexturedSubsets& untexturedSubsets() const { return untextured_; }

private:
    // Takes the tree and controller a hierarchy load of path produced (result: its code).
    HRESULT adoptLoadedHierarchy(const std::string& path, HRESULT result, Frame* root,
                                 const std::shared_ptr<AnimationController>& file);
    // The texture a material names, from the texture folder; a path that does not exist here (a
    // folder of the author's machine, a drive letter) is looked for by its file name there and in
    // the model's folder, with a log line. Null when it cannot be loaded.
    TextureRef loadMaterialTexture(const std::string& textureFolder, const std::string& name);

    // The texture drawn for a subset: its own, the white stand-in when untextured subsets are
    // drawn, else null (not drawn).
    const TextureRef* drawnTexture(const ModelMeshContainer& container, std::uint32_t material) const;

    std::string modelDirectory_; // directory of the file being loaded (during loadFromFile)
    UntexturedSubsets untextured_;
    TextureRef whiteStandIn_; // 1 x 1 white, made at load when some subset has no texture
};

// Bounding sphere of the meshes of frame and the frames below it, each mesh in the space of frame's
// parent (the frames' own matrices applied): centre = average of the mesh spheres' centres, radius
// = the largest reach of a mesh sphere from it. A tree without vertices gives (0, 0, 0) and 0.
HRESULT frameCalculateBoundingSphere(const Frame* frame, Vec3& centre, float& radius);

} // namespace tessivo

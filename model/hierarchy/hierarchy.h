#pragma once
// Frame hierarchies of .X files: the frame and mesh-container records, the allocation interface
// through which the loader hands every frame and mesh to its owner, and the loader itself.
#include "model/anim/animation_controller.h"
#include "common/math/math3d.h"
#include "model/mesh/hresult.h"
#include "model/mesh/mesh.h"
#include "model/mesh/skin.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace tessivo {

namespace xfile {
struct XScene;
struct XMesh;
} // namespace xfile

struct MeshContainer;

// One frame of a hierarchy. Owners derive from it to add fields.
struct Frame {
    std::string name; // empty for an unnamed frame
    Mat4 transformationMatrix;
    MeshContainer* meshContainer = nullptr; // first of the frame's list
    Frame* frameSibling = nullptr;
    Frame* frameFirstChild = nullptr;
};

// Kinds of mesh data; only plain meshes exist.
enum class MeshDataType : std::uint32_t { mesh = 1, progressiveMesh = 2, patchMesh = 3 };

// The mesh a container carries (shared; the holder keeps one reference).
struct MeshData {
    MeshDataType type = MeshDataType::mesh;
    std::shared_ptr<Mesh> mesh;
};

// A material: colours (r, g, b, a), specular power and texture file name as the file writes it
// ("" when it names none).
struct Material {
    Vec4 diffuse;
    Vec4 ambient;
    Vec4 specular;
    Vec4 emissive;
    float power = 0;
    std::string textureFilename;
};

// An effect instance of a file (files' effect instances are never passed on).
struct EffectInstance;

// One mesh of a frame with its materials and skin. Owners derive from it to add fields.
struct MeshContainer {
    std::string name;
    MeshData meshData;
    Material* materials = nullptr;     // numMaterials entries, owned by the container's owner
    EffectInstance* effects = nullptr; // always none
    std::uint32_t numMaterials = 0;
    std::uint32_t* adjacency = nullptr; // 3 per face, owned by the container's owner
    std::shared_ptr<SkinInfo> skinInfo; // none for a rigid mesh
    MeshContainer* nextMeshContainer = nullptr;
};

// The allocation interface the loader calls back into. Frames and containers it creates are owned
// by the implementation and given back through the Destroy operations.
class AllocateHierarchy {
public:
    // Creates a frame named name (empty: unnamed) into outFrame.
    virtual HRESULT CreateFrame(const std::string& name, Frame** outFrame) = 0;
    // Creates a mesh container; the arguments are the loader's and stay valid for the call only
    // (the shared mesh and skin may be kept).
    virtual HRESULT CreateMeshContainer(const std::string& name, const MeshData& meshData,
                                        const Material* materials, const EffectInstance* effectInstances,
                                        std::uint32_t materialCount, const std::uint32_t* adjacency,
                                        std::shared_ptr<SkinInfo> skinInfo, MeshContainer** outContainer) = 0;
    // Frees a frame made by CreateFrame (not its containers or links).
    virtual HRESULT DestroyFrame(Frame* frame) = 0;
    // Frees a container made by CreateMeshContainer (not the next one).
    virtual HRESULT DestroyMeshContainer(MeshContainer* container) = 0;

protected:
    ~AllocateHierarchy() = default;
};

// First frame named name in a depth-first search (the frame, its children, then its siblings'),
// or null. Unnamed frames never match.
Frame* frameFind(Frame* root, const std::string& name);

// Destroys a whole tree (containers, siblings and children) through the allocator. Null is fine.
HRESULT frameDestroy(Frame* root, AllocateHierarchy& allocator);

// Loads a .X file held in memory: every frame through CreateFrame and every mesh through
// CreateMeshContainer, in file order; several top-level frames become siblings, and a mesh outside
// any frame gets an unnamed frame of its own after them. Polygons are split into fans from their
// first corner. *outController receives a controller with the file's animation sets, or none.
// On failure nothing stays allocated, *outRoot is null and the first failure code is returned.
HRESULT loadMeshHierarchyFromMemory(const void* bytes, std::size_t length, AllocateHierarchy& allocator,
                                    Frame** outRoot, std::shared_ptr<AnimationController>* outController);

// The same from records already parsed (tests build them by hand).
HRESULT loadMeshHierarchyFromScene(const xfile::XScene& scene, AllocateHierarchy& allocator, Frame** outRoot,
                                   std::shared_ptr<AnimationController>* outController);

// The mesh, adjacency and skin the loader makes of one parsed mesh (exposed for tests and tools).
struct LoadedMesh {
    std::shared_ptr<Mesh> mesh;
    std::vector<std::uint32_t> adjacency;
    std::shared_ptr<SkinInfo> skin;
    std::vector<Material> materials;
};
HRESULT buildLoadedMesh(const xfile::XMesh& source, LoadedMesh& out);

// The animation sets of a parsed file in a new controller (none when the file has no set).
HRESULT buildAnimationController(const xfile::XScene& scene, std::shared_ptr<AnimationController>& out);

} // namespace tessivo

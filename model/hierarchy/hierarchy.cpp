#include "model/hierarchy/hierarchy.h"

#include "model/xfile/xfile.h"

#include <algorithm>
#include <map>
#include <new>
#include <set>
#include <unordered_map>

namespace tessivo {

namespace {

constexpr int maxFrameDepth = 4096;
constexpr std::uint32_t loadedControllerTracks = 2;
constexpr std::uint32_t loadedControllerEvents = 30;

Vec4 opaque(Vec3 c) {
    return Vec4{c.x, c.y, c.z, 1.0f};
}

Material toMaterial(const xfile::XMaterial& m) {
    Material out;
    out.diffuse = m.faceColor;
    out.specular = opaque(m.specularColor);
    out.emissive = opaque(m.emissiveColor);
    out.power = m.power;
    out.textureFilename = m.textureFilename;
    return out;
}

// Material index of polygon p: the list may be shorter than the faces (the last entry repeats).
std::uint32_t polygonMaterial(const xfile::XMesh& source, std::size_t p) {
    if (source.faceMaterials.empty()) {
        return 0;
    }
    return p < source.faceMaterials.size() ? source.faceMaterials[p] : source.faceMaterials.back();
}

HRESULT buildFrame(const xfile::XFrame& source, AllocateHierarchy& allocator, int depth, Frame** out);

// Creates the containers of meshes in order and links them as the frame's list.
HRESULT attachMeshes(const std::vector<xfile::XMesh>& meshes, AllocateHierarchy& allocator, Frame& frame) {
    MeshContainer** tail = &frame.meshContainer;
    for (const xfile::XMesh& mesh : meshes) {
        LoadedMesh loaded;
        HRESULT result = buildLoadedMesh(mesh, loaded);
        if (failed(result)) {
            return result;
        }
        MeshContainer* container = nullptr;
        result = allocator.CreateMeshContainer(mesh.name, MeshData{MeshDataType::mesh, loaded.mesh},
                                               loaded.materials.empty() ? nullptr : loaded.materials.data(),
                                               nullptr, static_cast<std::uint32_t>(loaded.materials.size()),
                                               loaded.adjacency.data(), loaded.skin, &container);
        if (failed(result)) {
            return result;
        }
        if (container) {
            *tail = container;
            tail = &container->nextMeshContainer;
        }
    }
    return S_OK;
}

HRESULT buildFrame(const xfile::XFrame& source, AllocateHierarchy& allocator, int depth, Frame** out) {
    *out = nullptr;
    if (depth > maxFrameDepth) {
        return E_FAIL;
    }
    Frame* frame = nullptr;
    HRESULT result = allocator.CreateFrame(source.name, &frame);
    if (failed(result)) {
        return result;
    }
    if (!frame) {
        return E_FAIL;
    }
    frame->transformationMatrix = source.transform;
    *out = frame; // linked at once, so a later failure destroys it with the rest
    result = attachMeshes(source.meshes, allocator, *frame);
    Frame** tail = &frame->frameFirstChild;
    for (std::size_t i = 0; i < source.children.size() && !failed(result); ++i) {
        result = buildFrame(source.children[i], allocator, depth + 1, tail);
        if (*tail) {
            tail = &(*tail)->frameSibling;
        }
    }
    return result;
}

const xfile::XFrame* findSourceFrame(const std::vector<xfile::XFrame>& frames, const std::string& name) {
    for (const xfile::XFrame& frame : frames) {
        if (frame.name == name) {
            return &frame;
        }
        if (const xfile::XFrame* found = findSourceFrame(frame.children, name)) {
            return found;
        }
    }
    return nullptr;
}

// Exporters write rotation keys that are not unit quaternions; used as written they scale the frame
// (and everything below it) by the squared length. A key of length 0 is no rotation at all.
Quat unitRotation(Quat q) {
    const Quat unit = quatNormalize(q);
    return unit.x == 0 && unit.y == 0 && unit.z == 0 && unit.w == 0 ? Quat{} : unit;
}

// The keys of one parsed animation; kinds the file leaves out come from the frame's own matrix.
HRESULT buildAnimationKeys(const xfile::XScene& scene, const xfile::XAnimation& source, AnimationKeys& out) {
    out = AnimationKeys{};
    out.name = source.frameName.empty() ? source.name : source.frameName;
    for (const xfile::XAnimationKey& block : source.keys) {
        for (const xfile::XTimedKey& key : block.keys) {
            const float time = static_cast<float>(key.time);
            const std::vector<float>& v = key.values;
            switch (block.type) {
            case xfile::XKeyType::Rotation:
                if (v.size() != 4) {
                    return E_FAIL;
                }
                // The file stores (w, x, y, z) of the rotation for column vectors; the conjugate
                // is the same rotation for our row vectors.
                out.rotationKeys.push_back(QuaternionKey{time, unitRotation(Quat{-v[1], -v[2], -v[3], v[0]})});
                break;
            case xfile::XKeyType::Scale:
            case xfile::XKeyType::Position: {
                if (v.size() != 3) {
                    return E_FAIL;
                }
                auto& keys = block.type == xfile::XKeyType::Scale ? out.scaleKeys : out.translationKeys;
                keys.push_back(VectorKey{time, Vec3{v[0], v[1], v[2]}});
                break;
            }
            case xfile::XKeyType::Matrix: {
                if (v.size() != 16) {
                    return E_FAIL;
                }
                Mat4 m;
                for (int i = 0; i < 16; ++i) {
                    m.m[i / 4][i % 4] = v[static_cast<std::size_t>(i)];
                }
                Vec3 s, t;
                Quat r;
                if (!matrixDecompose(m, s, r, t)) {
                    s = Vec3{};
                    r = Quat{};
                    t = Vec3{m.m[3][0], m.m[3][1], m.m[3][2]};
                }
                out.scaleKeys.push_back(VectorKey{time, s});
                out.rotationKeys.push_back(QuaternionKey{time, r});
                out.translationKeys.push_back(VectorKey{time, t});
                break;
            }
            default:
                return E_FAIL;
            }
        }
    }
    const xfile::XFrame* frame = findSourceFrame(scene.rootFrames, out.name);
    if (frame && (out.scaleKeys.empty() || out.rotationKeys.empty() || out.translationKeys.empty())) {
        Vec3 s{1, 1, 1}, t;
        Quat r;
        if (!matrixDecompose(frame->transform, s, r, t)) {
            s = Vec3{1, 1, 1};
            r = Quat{};
            t = Vec3{frame->transform.m[3][0], frame->transform.m[3][1], frame->transform.m[3][2]};
        }
        if (out.scaleKeys.empty()) {
            out.scaleKeys.push_back(VectorKey{0, s});
        }
        if (out.rotationKeys.empty()) {
            out.rotationKeys.push_back(QuaternionKey{0, r});
        }
        if (out.translationKeys.empty()) {
            out.translationKeys.push_back(VectorKey{0, t});
        }
    }
    return S_OK;
}

} // namespace

Frame* frameFind(Frame* root, const std::string& name) {
    for (Frame* frame = root; frame; frame = frame->frameSibling) {
        if (!frame->name.empty() && frame->name == name) {
            return frame;
        }
        if (Frame* found = frameFind(frame->frameFirstChild, name)) {
            return found;
        }
    }
    return nullptr;
}

HRESULT frameDestroy(Frame* root, AllocateHierarchy& allocator) {
    Frame* frame = root;
    while (frame) {
        Frame* sibling = frame->frameSibling;
        frameDestroy(frame->frameFirstChild, allocator);
        MeshContainer* container = frame->meshContainer;
        while (container) {
            MeshContainer* next = container->nextMeshContainer;
            allocator.DestroyMeshContainer(container);
            container = next;
        }
        allocator.DestroyFrame(frame);
        frame = sibling;
    }
    return S_OK;
}

HRESULT buildLoadedMesh(const xfile::XMesh& source, LoadedMesh& out) try {
    out = LoadedMesh{};
    const std::size_t positions = source.positions.size();
    const bool hasNormals = !source.normals.empty();
    const bool hasUv = !source.textureCoords.empty();
    const bool hasColors = source.hasVertexColors && !source.vertexColors.empty();
    if ((hasNormals && source.normalFaces.size() != source.faces.size()) ||
        (hasUv && source.textureCoords.size() != positions) ||
        (hasColors && source.vertexColors.size() != positions)) {
        return E_FAIL;
    }
    const std::uint32_t materialLimit =
        std::max<std::uint32_t>(1, static_cast<std::uint32_t>(source.materials.size()));
    for (std::size_t p = 0; p < source.faces.size(); ++p) {
        const auto& polygon = source.faces[p];
        if (polygon.size() < 3 || polygonMaterial(source, p) >= materialLimit) {
            return E_FAIL;
        }
        for (std::uint32_t index : polygon) {
            if (index >= positions) {
                return E_FAIL;
            }
        }
        if (hasNormals) {
            if (source.normalFaces[p].size() != polygon.size()) {
                return E_FAIL;
            }
            for (std::uint32_t index : source.normalFaces[p]) {
                if (index >= source.normals.size()) {
                    return E_FAIL;
                }
            }
        }
    }

    auto mesh = std::make_shared<Mesh>();
    mesh->components = vertexPosition | (hasNormals ? vertexNormal : 0u) | (hasUv ? vertexTexCoord : 0u) |
                       (hasColors ? vertexDiffuse : 0u);
    mesh->vertices.resize(positions);
    for (std::size_t v = 0; v < positions; ++v) {
        MeshVertex& vertex = mesh->vertices[v];
        vertex.position = source.positions[v];
        if (hasUv) {
            vertex.uv[0] = source.textureCoords[v][0];
            vertex.uv[1] = source.textureCoords[v][1];
        }
        if (hasColors) {
            auto channel = [](float c) {
                return static_cast<std::uint32_t>(std::clamp(c, 0.0f, 1.0f) * 255.0f + 0.5f);
            };
            const Vec4 c = source.vertexColors[v];
            vertex.diffuse = channel(c.w) << 24 | channel(c.x) << 16 | channel(c.y) << 8 | channel(c.z);
        }
    }

    // A position used with several normals becomes several vertices; copies follow at the end.
    std::vector<std::uint32_t> normalOf(positions, 0xFFFFFFFFu);
    std::unordered_map<std::uint64_t, std::uint32_t> copies; // (position << 32 | normal) -> copy
    std::vector<std::vector<std::uint32_t>> copiesOf(positions);
    auto cornerVertex = [&](std::uint32_t position, std::size_t p, std::size_t k) -> std::uint32_t {
        if (!hasNormals) {
            return position;
        }
        const std::uint32_t normal = source.normalFaces[p][k];
        if (normalOf[position] == 0xFFFFFFFFu || normalOf[position] == normal) {
            normalOf[position] = normal;
            mesh->vertices[position].normal = source.normals[normal];
            return position;
        }
        auto [it, added] = copies.emplace(static_cast<std::uint64_t>(position) << 32 | normal,
                                          static_cast<std::uint32_t>(mesh->vertices.size()));
        if (added) {
            MeshVertex copy = mesh->vertices[position];
            copy.normal = source.normals[normal];
            mesh->vertices.push_back(copy);
            copiesOf[position].push_back(it->second);
        }
        return it->second;
    };
    for (std::size_t p = 0; p < source.faces.size(); ++p) {
        const auto& polygon = source.faces[p];
        std::vector<std::uint32_t> corners(polygon.size());
        for (std::size_t k = 0; k < polygon.size(); ++k) {
            corners[k] = cornerVertex(polygon[k], p, k);
        }
        for (std::size_t k = 1; k + 1 < corners.size(); ++k) {
            mesh->indices.insert(mesh->indices.end(), {corners[0], corners[k], corners[k + 1]});
            mesh->attributes.push_back(polygonMaterial(source, p));
        }
    }

    if (!source.skinWeights.empty()) {
        auto skin = std::make_shared<SkinInfo>();
        skin->vertexCount = static_cast<std::uint32_t>(mesh->vertices.size());
        for (const xfile::XSkinWeights& weights : source.skinWeights) {
            if (weights.vertexIndices.size() != weights.weights.size()) {
                return E_FAIL;
            }
            SkinBone bone;
            bone.name = weights.transformNodeName;
            bone.offset = weights.matrixOffset;
            for (std::size_t i = 0; i < weights.vertexIndices.size(); ++i) {
                const std::uint32_t v = weights.vertexIndices[i];
                if (v >= positions) {
                    return E_FAIL;
                }
                bone.vertices.push_back(v);
                bone.weights.push_back(weights.weights[i]);
                for (std::uint32_t copy : copiesOf[v]) {
                    bone.vertices.push_back(copy);
                    bone.weights.push_back(weights.weights[i]);
                }
            }
            skin->bones.push_back(std::move(bone));
        }
        out.skin = std::move(skin);
    }
    for (const xfile::XMaterial& material : source.materials) {
        out.materials.push_back(toMaterial(material));
    }
    out.adjacency = computeAdjacency(*mesh);
    out.mesh = std::move(mesh);
    return S_OK;
} catch (const std::bad_alloc&) {
    out = LoadedMesh{};
    return E_OUTOFMEMORY;
}

HRESULT buildAnimationController(const xfile::XScene& scene, std::shared_ptr<AnimationController>& out) try {
    out.reset();
    if (scene.animationSets.empty()) {
        return S_OK;
    }
    std::set<std::string> outputNames;
    for (const auto& set : scene.animationSets) {
        for (const auto& animation : set.animations) {
            outputNames.insert(animation.frameName.empty() ? animation.name : animation.frameName);
        }
    }
    std::shared_ptr<AnimationController> controller;
    HRESULT result =
        createAnimationController(std::max<std::uint32_t>(1, static_cast<std::uint32_t>(outputNames.size())),
                                  static_cast<std::uint32_t>(scene.animationSets.size()),
                                  loadedControllerTracks, loadedControllerEvents, controller);
    if (failed(result)) {
        return result;
    }
    const double ticksPerSecond = scene.ticksPerSecond > 0 ? scene.ticksPerSecond : defaultTicksPerSecond;
    for (const auto& source : scene.animationSets) {
        std::shared_ptr<KeyframedAnimationSet> set;
        result = createKeyframedAnimationSet(source.name, ticksPerSecond, PlaybackType::loop,
                                             source.animations.size(), {}, set);
        if (failed(result)) {
            return result;
        }
        for (const auto& animation : source.animations) {
            AnimationKeys keys;
            result = buildAnimationKeys(scene, animation, keys);
            if (failed(result)) {
                return result;
            }
            registerAnimationSRTKeys(*set, std::move(keys)); // a second animation of one frame is dropped
        }
        result = registerAnimationSet(*controller, set);
        if (failed(result)) {
            return result;
        }
    }
    setTrackAnimationSet(*controller, 0, controller->sets.front());
    setTrackEnable(*controller, 0, true);
    out = std::move(controller);
    return S_OK;
} catch (const std::bad_alloc&) {
    out.reset();
    return E_OUTOFMEMORY;
}

HRESULT loadMeshHierarchyFromScene(const xfile::XScene& scene, AllocateHierarchy& allocator, Frame** outRoot,
                                   std::shared_ptr<AnimationController>* outController) {
    if (!outRoot) {
        return E_INVALIDARG;
    }
    *outRoot = nullptr;
    if (outController) {
        outController->reset();
    }
    if (scene.rootFrames.empty() && scene.topLevelMeshes.empty()) {
        return E_FAIL; // nothing to load
    }
    Frame* root = nullptr;
    Frame** tail = &root;
    HRESULT result = S_OK;
    try {
        for (const xfile::XFrame& frame : scene.rootFrames) {
            result = buildFrame(frame, allocator, 0, tail);
            if (*tail) {
                tail = &(*tail)->frameSibling;
            }
            if (failed(result)) {
                break;
            }
        }
        for (std::size_t i = 0; i < scene.topLevelMeshes.size() && !failed(result); ++i) {
            result = allocator.CreateFrame("", tail);
            if (!failed(result) && !*tail) {
                result = E_FAIL;
            }
            if (!failed(result)) {
                result = attachMeshes({scene.topLevelMeshes[i]}, allocator, **tail);
                tail = &(*tail)->frameSibling;
            }
        }
        std::shared_ptr<AnimationController> controller;
        if (!failed(result) && outController) {
            result = buildAnimationController(scene, controller);
        }
        if (!failed(result) && controller) {
            for (const auto& set : controller->sets) {
                for (const AnimationKeys& keys : set->animations) {
                    if (Frame* frame = frameFind(root, keys.name)) {
                        registerAnimationOutput(*controller, keys.name, &frame->transformationMatrix);
                    }
                }
            }
        }
        if (!failed(result)) {
            *outRoot = root;
            if (outController) {
                *outController = std::move(controller);
            }
            return S_OK;
        }
    } catch (const std::bad_alloc&) {
        result = E_OUTOFMEMORY;
    }
    frameDestroy(root, allocator);
    return result;
}

HRESULT loadMeshHierarchyFromMemory(const void* bytes, std::size_t length, AllocateHierarchy& allocator,
                                    Frame** outRoot, std::shared_ptr<AnimationController>* outController) {
    if (outRoot) {
        *outRoot = nullptr;
    }
    if (outController) {
        outController->reset();
    }
    if (!outRoot || !bytes) {
        return E_FAIL;
    }
    xfile::XScene scene;
    const std::int32_t parsed = xfile::parseXFile(static_cast<const std::uint8_t*>(bytes), length, scene);
    if (parsed < 0) {
        return parsed;
    }
    return loadMeshHierarchyFromScene(scene, allocator, outRoot, outController);
}

} // namespace tessivo

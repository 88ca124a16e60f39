/*
 * Turns a parsed .X scene into a tree of frames with mesh containers, plus an animation controller
 * that writes into those frames. The allocator creates and destroys every frame and container; the
 * code here links them through child, sibling and next pointers. Frames are built first, then the
 * controller, and its outputs are bound by name last, because they point at matrices inside the
 * finished frames. Each new frame is linked before more work is done on it, so frameDestroy on the
 * root can undo a load that fails at any step.
 */
#include "model/hierarchy/hierarchy.h"

#include "model/xfile/xfile.h"

#include <algorithm>
#include <new>
#include <set>

namespace tessivo {

namespace {

// Limits the recursion of buildFrame, and with it the depth frameDestroy and frameFind meet in the
// trees it builds. A root has depth 0, so depth 4096 still loads and 4097 fails.
constexpr int maxFrameDepth = 4096;
constexpr std::uint32_t loadedControllerTracks = 2;
constexpr std::uint32_t loadedControllerEvents = 30;

HRESULT buildFrame(const xfile::XFrame& source, AllocateHierarchy& allocator, int depth, Frame** out);

// Creates the containers of meshes in order and links them as the frame's list.
HRESULT attachMeshes(const std::vector<xfile::XMesh>& meshes, AllocateHierarchy& allocator, Frame& frame) {
    // tail is the address of the pointer to fill next: first the frame's own list head, then the
    // last container's next pointer. Appending this way keeps file order and needs no special case
    // for the first mesh.
    MeshContainer** tail = &frame.meshContainer;
    for (const xfile::XMesh& mesh : meshes) {
        LoadedMesh loaded;
        HRESULT result = buildLoadedMesh(mesh, loaded);
        if (failed(result)) {
            return result;
        }
        MeshContainer* container = nullptr;
        // Materials, adjacency and the loaded struct itself live only for this pass of the loop,
        // so an allocator must copy whatever it wants to keep from the raw arrays.
        result = allocator.CreateMeshContainer(mesh.name, MeshData{MeshDataType::mesh, loaded.mesh},
                                               loaded.materials.empty() ? nullptr : loaded.materials.data(),
                                               nullptr, static_cast<std::uint32_t>(loaded.materials.size()),
                                               loaded.adjacency.data(), loaded.skin, &container);
        if (failed(result)) {
            return result;
        }
        // An allocator may succeed without making a container; that mesh is then left out and the
        // list goes on from the same tail.
        if (container) {
            *tail = container;
            tail = &container->nextMeshContainer;
        }
    }
    return S_OK;
}

HRESULT buildFrame(const xfile::XFrame& source, AllocateHierarchy& allocator, int depth, Frame** out) {
    *out = nullptr;
    // Checked before CreateFrame, so a refused level leaves nothing behind to destroy.
    if (depth > maxFrameDepth) {
        return E_FAIL;
    }
    Frame* frame = nullptr;
    HRESULT result = allocator.CreateFrame(source.name, &frame);
    if (failed(result)) {
        return result;
    }
    // Unlike a missing container, a missing frame is an error: its transform, meshes and children
    // would have nowhere to go.
    if (!frame) {
        return E_FAIL;
    }
    frame->transformationMatrix = source.transform;
    *out = frame; // linked at once, so a later failure destroys it with the rest
    result = attachMeshes(source.meshes, allocator, *frame);
    Frame** tail = &frame->frameFirstChild;
    // A mesh failure from attachMeshes also stops this loop before its first child. The frame is
    // already linked to its parent, so the error only has to be passed up.
    for (std::size_t i = 0; i < source.children.size() && !failed(result); ++i) {
        result = buildFrame(source.children[i], allocator, depth + 1, tail);
        // A child that failed partway is still linked here. One that was never created leaves
        // *tail null, and the failed result then ends the loop.
        if (*tail) {
            tail = &(*tail)->frameSibling;
        }
    }
    return result;
}

// Searches depth first, a frame before its children and those before its next sibling. frameFind
// uses the same order, so with repeated names the fallback keys come from the frame the output is
// later bound to.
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
    // A stored w of 2 with x, y and z at 0 becomes w = 1. An all-zero result is replaced by the
    // identity, as a zero quaternion would flatten the frame.
    const Quat unit = quatNormalize(q);
    return unit.x == 0 && unit.y == 0 && unit.z == 0 && unit.w == 0 ? Quat{} : unit;
}

// The keys of one parsed animation; kinds the file leaves out come from the frame's own matrix.
HRESULT buildAnimationKeys(const xfile::XScene& scene, const xfile::XAnimation& source, AnimationKeys& out) {
    out = AnimationKeys{};
    // The target frame's name is preferred, because outputs are bound by frame name.
    // buildAnimationController counts its outputs by the same rule, and the two must stay in step.
    out.name = source.frameName.empty() ? source.name : source.frameName;
    for (const xfile::XAnimationKey& block : source.keys) {
        for (const xfile::XTimedKey& key : block.keys) {
            const float time = static_cast<float>(key.time);
            const xfile::XKeyValues& v = key.values;
            switch (block.type) {
            case xfile::XKeyType::Rotation:
                // The size check guards the fixed indexing below. A file key of (0.7071, 0, 0,
                // 0.7071) becomes x = 0, y = 0, z = -0.7071, w = 0.7071.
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
                // Both kinds share one key layout and differ only in the list they go to. Keys are
                // appended in file order; sorting is left to registerAnimationSRTKeys.
                auto& keys = block.type == xfile::XKeyType::Scale ? out.scaleKeys : out.translationKeys;
                keys.push_back(VectorKey{time, Vec3{v[0], v[1], v[2]}});
                break;
            }
            case xfile::XKeyType::Matrix: {
                if (v.size() != 16) {
                    return E_FAIL;
                }
                Mat4 m;
                // The values are stored row by row: value 13 lands in m[3][1], the y of the
                // translation.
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
                // One matrix key feeds all three lists at the same time, so an animation made only
                // of matrix keys needs nothing from the frame below.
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
    // Without these keys sampling would fall back to scale 1, no rotation and translation 0, and
    // an animation with rotation keys alone would pull its frame to the parent's origin.
    if (frame && (out.scaleKeys.empty() || out.rotationKeys.empty() || out.translationKeys.empty())) {
        Vec3 s{1, 1, 1}, t;
        Quat r;
        // When the matrix cannot be split, its translation row is still usable, so the frame at
        // least keeps its place.
        if (!matrixDecompose(frame->transform, s, r, t)) {
            s = Vec3{1, 1, 1};
            r = Quat{};
            t = Vec3{frame->transform.m[3][0], frame->transform.m[3][1], frame->transform.m[3][2]};
        }
        if (out.scaleKeys.empty()) {
            // A single key at time 0 holds for every position, and it does not lengthen the set's
            // period.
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

// Also searches the siblings of root, since a scene may have several top-level frames chained that
// way. Unnamed frames never match, so an empty name finds nothing. Returns the first match in
// depth-first order, or null, also for a null root.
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

// Destroys root, its later siblings and everything below them; a null root is accepted. Siblings
// are walked in a loop and only children recurse, so a long row of frames costs no stack. Result
// codes from the allocator are not looked at, so one failure does not stop the rest.
HRESULT frameDestroy(Frame* root, AllocateHierarchy& allocator) {
    Frame* frame = root;
    while (frame) {
        // The sibling is read before DestroyFrame, after which the frame's memory may be gone; the
        // container loop saves its next pointer for the same reason.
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

// Builds a controller whose outputs are not yet bound to any frame. A scene without animation sets
// gives S_OK and a null controller, so callers must test the pointer as well as the result. out is
// filled only at the end, so a failure cannot expose a half-built controller.
HRESULT buildAnimationController(const xfile::XScene& scene, std::shared_ptr<AnimationController>& out) try {
    out.reset();
    if (scene.animationSets.empty()) {
        return S_OK;
    }
    // Several sets usually drive the same frames, so distinct names are counted: two sets that
    // both move the same 20 frames need 20 outputs, not 40.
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
    // Zero, negative and NaN rates all take the default, so the set creation below is not refused
    // because of the file's rate.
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
    // Track 0 starts enabled on the first set, so advancing the controller plays it without
    // further setup.
    setTrackAnimationSet(*controller, 0, controller->sets.front());
    setTrackEnable(*controller, 0, true);
    out = std::move(controller);
    return S_OK;
} catch (const std::bad_alloc&) {
    out.reset();
    return E_OUTOFMEMORY;
}

// Builds all or nothing: on failure the frames made so far go back to the allocator and both
// outputs stay null. On success the caller owns the tree and must release it through frameDestroy
// with a matching allocator. A null outController is allowed and skips the animation data, so bad
// keys cannot fail such a load.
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
    // Declared outside the try block so that the cleanup at the end can reach the partial tree
    // after an exception too.
    Frame* root = nullptr;
    Frame** tail = &root;
    HRESULT result = S_OK;
    try {
        for (const xfile::XFrame& frame : scene.rootFrames) {
            result = buildFrame(frame, allocator, 0, tail);
            // The link is followed before the result is tested; a partly built frame already hangs
            // in the list and is destroyed with it.
            if (*tail) {
                tail = &(*tail)->frameSibling;
            }
            if (failed(result)) {
                break;
            }
        }
        for (std::size_t i = 0; i < scene.topLevelMeshes.size() && !failed(result); ++i) {
            // A mesh outside any frame gets an unnamed frame of its own, added after the root
            // frames as a further sibling. Its transform is whatever CreateFrame sets.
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
                    // An animation whose frame is not in the tree stays unbound and the load still
                    // succeeds. The output holds the address of the frame's matrix, so the frames
                    // must outlive the controller's use of it.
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
    // Reached only on failure. The controller has gone out of scope with the try block, so no
    // output still points into the frames destroyed here.
    frameDestroy(root, allocator);
    return result;
}

// Parses the bytes into a temporary scene and builds from that. Outputs are cleared first, so they
// are null on a parse error as well. A negative parser code is returned unchanged as the result.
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

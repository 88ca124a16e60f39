/*
 * Places, animates and measures a figure through its current model. Placement calls change
 * localMatrix, setMarkerMatrix stores the pose and hands the product of both to the model, and the
 * position and direction getters compute from these two matrices when called. Loading calls add
 * models, controllers and textures, and currentModel decides which model the animation, texture
 * and bounding sphere calls reach.
 */
#include "figure/figure.h"

#include "model/asset_loaders.h"

#include <algorithm>

namespace tessivo {
namespace {

// index counts from 0, so row 3 is the translation of these row-vector matrices. The fourth column
// is dropped.
Vec3 row(const Mat4& matrix, int index) {
    return {matrix.m[index][0], matrix.m[index][1], matrix.m[index][2]};
}

// The current model, or null when the index names none.
CAllocateHierarchy* currentModelOf(const Figure& figure) {
    if (figure.currentModel < 0 || figure.currentModel >= figure.modelCount ||
        static_cast<std::size_t>(figure.currentModel) >= figure.models.size()) {
        return nullptr;
    }
    return figure.models[static_cast<std::size_t>(figure.currentModel)].get();
}

// The current model's controller, or null.
AnimationController* currentController(const Figure& figure) {
    CAllocateHierarchy* model = currentModelOf(figure);
    return model ? model->getAnimController() : nullptr;
}

// With p = (10, 0, 0), the first translation takes p to the origin, the rotation leaves it there
// and the last one takes it back, so transfer stays (10, 0, 0) and only the orientation changes.
void rotateInPlace(Figure& figure, const Mat4& rotation) {
    const Vec3 p = transfer(figure);
    const Mat4 about = matrixMultiply(matrixMultiply(matrixTranslation(-p.x, -p.y, -p.z), rotation),
                                      matrixTranslation(p.x, p.y, p.z));
    figure.localMatrix = matrixMultiply(figure.localMatrix, about);
}

void selectByName(Figure& figure, const std::string& name, PlaybackType playbackType) {
    CAllocateHierarchy* model = currentModelOf(figure);
    AnimationController* controller = currentController(figure);
    if (!controller) {
        return;
    }
    for (std::uint32_t index = 0; index < controller->maxSets; ++index) {
        const std::shared_ptr<KeyframedAnimationSet> set = getAnimationSet(*controller, index);
        if (set && set->name == name) {
            // A selection that fails leaves the playing set, so the reported name stays with it.
            if (!failed(model->selectAnimationSet(index, playbackType))) {
                figure.currentAnimation = static_cast<std::int32_t>(index);
            }
            // The search ends at the first match even when its selection failed; a later set of
            // the same name is not tried.
            return;
        }
    }
}

} // namespace

Mat4 worldMatrix(const Figure& figure) {
    return matrixMultiply(figure.localMatrix, figure.markerMatrix);
}

void translate(Figure& figure, float x, float y, float z) {
    // Multiplying on the right adds the shift to row 3 whatever the rotation: an offset of (1, 2,
    // 3) moved by (0, 0, 5) becomes (1, 2, 8).
    figure.localMatrix = matrixMultiply(figure.localMatrix, matrixTranslation(x, y, z));
}

void rotateAboutX(Figure& figure, float angle) {
    rotateInPlace(figure, matrixRotationX(angle));
}
void rotateAboutY(Figure& figure, float angle) {
    rotateInPlace(figure, matrixRotationY(angle));
}
void rotateAboutZ(Figure& figure, float angle) {
    rotateInPlace(figure, matrixRotationZ(angle));
}

// The marker pose is stored even without a current model. translate and the rotations do not
// recompute frame matrices themselves, so a move made after this call reaches them only at a later
// recomputation.
HRESULT setMarkerMatrix(Figure& figure, const Mat4& marker) {
    figure.markerMatrix = marker;
    const Mat4 world = worldMatrix(figure);
    CAllocateHierarchy* model = currentModelOf(figure);
    return model ? model->computeCombinedMatrices(&world) : S_OK;
}

Vec3 transfer(const Figure& figure) {
    return row(figure.localMatrix, 3);
}
Vec3 origin(const Figure& figure) {
    return row(figure.markerMatrix, 3);
}
Vec3 position(const Figure& figure) {
    return row(worldMatrix(figure), 3);
}
Vec3 upVector(const Figure& figure) {
    return row(worldMatrix(figure), 1);
}

// Row 2 is the figure's Z axis in camera space; the front is taken as the opposite direction, -Z.
Vec3 frontVector(const Figure& figure) {
    const Vec3 z = row(worldMatrix(figure), 2);
    return {-z.x, -z.y, -z.z};
}

bool addModel(Figure& figure, const std::string& path) {
    auto model = std::make_unique<CAllocateHierarchy>();
    if (failed(model->loadFromFile(path))) {
        return false; // the unique_ptr destroys the half-made model
    }
    figure.currentAnimation = 0;
    // The result is not checked: a model whose set 0 cannot be selected, for instance because it
    // has no animation, is appended all the same.
    model->selectAnimationSet(0, playLoop);
    figure.models.push_back(std::move(model));
    // Updated right after the append, because the index checks elsewhere compare against
    // modelCount before they reach into models.
    figure.modelCount = static_cast<std::int32_t>(figure.models.size());
    if (figure.currentModel < 0) {
        figure.currentModel = 0;
    }
    return true;
}

bool addAnimation(Figure& figure, const std::string& path) {
    CAllocateHierarchy source;
    if (failed(source.loadFromFile(path))) {
        return false;
    }
    if (const AnimationController* controller = source.getAnimController()) {
        for (const std::unique_ptr<CAllocateHierarchy>& model : figure.models) {
            std::shared_ptr<AnimationController> clone;
            // The clone gets at least as many tracks as sets, the same sizing a model's own
            // controller gets on loading. Each model needs its own clone, since a controller holds
            // the playing time and its targets.
            const HRESULT cloned = cloneAnimationController(
                *controller, controller->maxOutputs, controller->maxSets,
                std::max(controller->maxTracks, controller->maxSets), controller->maxEvents, clone);
            if (!failed(cloned)) {
                // Refused by a model that has a controller already: that model keeps its own.
                model->adoptAnimController(std::move(clone));
            }
        }
    }
    return true; // source is destroyed here; the adopted clones point at their own models' frames
}

bool addTexture(Figure& figure, const std::string& path) {
    TextureRef texture;
    if (failed(createTextureFromAsset(path, texture)) || !texture) {
        return false;
    }
    figure.textures.push_back(std::move(texture));
    return true;
}

// Selecting the model that is already current is not a no-op: its set 0 starts again.
void selectModel(Figure& figure, std::int32_t index) {
    if (index < 0 || index >= figure.modelCount) {
        return;
    }
    figure.currentAnimation = 0;
    figure.currentModel = index;
    figure.models[static_cast<std::size_t>(index)]->selectAnimationSet(0, playLoop);
}

void setAnimationByName(Figure& figure, const std::string& name) {
    selectByName(figure, name, playLoop);
}
void playAnimationByName(Figure& figure, const std::string& name) {
    selectByName(figure, name, playOnce);
}

// The name is read from the controller at call time, so it follows currentModel and
// currentAnimation without a stored copy.
std::optional<std::string> currentAnimationName(const Figure& figure) {
    const AnimationController* controller = currentController(figure);
    if (!controller || figure.currentAnimation < 0) {
        return std::nullopt;
    }
    const std::shared_ptr<KeyframedAnimationSet> set =
        getAnimationSet(*controller, static_cast<std::uint32_t>(figure.currentAnimation));
    if (!set) {
        return std::nullopt;
    }
    return set->name;
}

double animationTime(const Figure& figure) {
    const AnimationController* controller = currentController(figure);
    return controller ? controller->time : 0.0;
}

// A model without a controller counts as success, so still figures can be advanced like animated
// ones.
HRESULT advanceAnimation(Figure& figure, double seconds) {
    CAllocateHierarchy* model = currentModelOf(figure);
    return model && model->getAnimController() ? model->stepAnimation(seconds) : S_OK;
}

void setFrameTexture(Figure& figure, const std::string& frameName, std::int32_t textureIndex) {
    // The negative test comes first because the cast to size_t would turn -1 into a huge index.
    if (textureIndex < 0 || static_cast<std::size_t>(textureIndex) >= figure.textures.size()) {
        return;
    }
    CAllocateHierarchy* model = currentModelOf(figure);
    const TextureRef& texture = figure.textures[static_cast<std::size_t>(textureIndex)];
    if (!model || !texture) {
        return;
    }
    // Shared with the model's material; the figure's own reference keeps it alive.
    model->setMaterialTexture(frameName, 0, texture);
}

// centre is written only on success. radius goes straight to the sphere computation, so it may
// change even when that fails.
HRESULT frameBoundingSphere(const Figure& figure, const std::string& frameName, Vec3& centre, float& radius) {
    const CAllocateHierarchy* model = currentModelOf(figure);
    if (!model) {
        return E_FAIL;
    }
    const ModelFrame* frame = model->findFrame(frameName);
    if (!frame) {
        return E_FAIL;
    }
    Vec3 local;
    const HRESULT result = frameCalculateBoundingSphere(frame, local, radius);
    if (failed(result)) {
        return result;
    }
    const Mat4 w = worldMatrix(figure);
    // Row vector times matrix, with the translation in row 3: under an unrotated world at (0, 0,
    // 50), local (1, 0, 0) becomes (1, 0, 50). A world scale of 2 would move the centre
    // accordingly but leave the radius as it is.
    centre.x = local.x * w.m[0][0] + local.y * w.m[1][0] + local.z * w.m[2][0] + w.m[3][0];
    centre.y = local.x * w.m[0][1] + local.y * w.m[1][1] + local.z * w.m[2][1] + w.m[3][1];
    centre.z = local.x * w.m[0][2] + local.y * w.m[1][2] + local.z * w.m[2][2] + w.m[3][2];
    return result;
}

void destroyFigure(Figure& figure) {
    // Models first: their materials may share the figure's textures.
    for (std::unique_ptr<CAllocateHierarchy>& model : figure.models) {
        model->destroyModel();
        model.reset();
    }
    figure.models.clear();
    for (TextureRef& texture : figure.textures) {
        texture.reset();
    }
    figure.textures.clear();
    // With both fields reset, currentModelOf gives null, so later calls on the emptied figure do
    // not index into the cleared list.
    figure.modelCount = 0;
    figure.currentModel = -1;
}

} // namespace tessivo

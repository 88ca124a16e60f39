#include "model/allocate_hierarchy.h"

namespace tessivo {

HRESULT CAllocateHierarchy::adoptAnimController(std::shared_ptr<AnimationController> controller) {
    if (!controller || animController) {
        return E_FAIL;
    }
    // The controller was made for another model's frames: bind its outputs to ours by name before
    // it can ever advance, so it never writes into the frames it was cloned from.
    clearAnimationOutputs(*controller);
    for (const auto& set : controller->sets) {
        for (const AnimationKeys& animation : set->animations) {
            if (ModelFrame* frame = findFrame(animation.name)) {
                registerAnimationOutput(*controller, animation.name, &frame->transformationMatrix);
            }
        }
    }
    animController = std::move(controller);
    return S_OK;
}

HRESULT CAllocateHierarchy::stepAnimation(double seconds) {
    if (!animController) {
        return S_OK;
    }
    return advanceTime(*animController, seconds);
}

HRESULT CAllocateHierarchy::selectAnimationSet(std::uint32_t index, PlaybackType playbackType) {
    if (!animController) {
        return S_OK;
    }
    AnimationController& controller = *animController;
    const std::shared_ptr<KeyframedAnimationSet> old = getAnimationSet(controller, index);
    if (!old) {
        return E_INVALIDARG;
    }
    // The playback type belongs to the set: rebuild it from its keys under the wanted type.
    std::shared_ptr<KeyframedAnimationSet> rebuilt;
    HRESULT result = createKeyframedAnimationSet(old->name, old->ticksPerSecond, playbackType,
                                                 old->animations.size(), old->callbackKeys, rebuilt);
    if (failed(result)) {
        return result;
    }
    // Bound as adoption binds: each animation drives this model's frame of its name, and one whose
    // frame the model lacks (a set made for a model with one more bone) drives nothing. Refusing the
    // whole set instead would leave such a set unplayable for ever.
    for (const AnimationKeys& animation : old->animations) {
        registerAnimationSRTKeys(*rebuilt, animation);
        if (ModelFrame* frame = findFrame(animation.name)) {
            result = registerAnimationOutput(controller, animation.name, &frame->transformationMatrix);
            if (failed(result)) {
                return result; // the old set keeps playing on its track, its time unchanged
            }
        }
    }
    // The rebuilt set takes the old one's place, so indices and look-ups by name stay as they were.
    result = replaceAnimationSet(controller, old.get(), rebuilt);
    if (failed(result)) {
        return result;
    }
    result = setTrackAnimationSet(controller, 0, rebuilt);
    setTrackEnable(controller, 0, true);
    setTrackEnable(controller, 1, false);
    setTrackSpeed(controller, 0, 1.0);
    setTrackPosition(controller, 0, 0.0);
    resetTime(controller);
    return result;
}

} // namespace tessivo

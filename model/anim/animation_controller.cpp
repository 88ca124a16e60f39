/*
 * Keeps the state of animation playback and turns it into frame matrices. Sets and outputs are
 * registered on a controller, a track is given a set and enabled, and advanceTime then moves the
 * tracks, samples their sets, blends the samples per output and writes the results through the
 * bound matrix pointers. Sets and outputs are matched by name at each advance, so the order in
 * which they are registered does not matter. The controller shares ownership of its sets but only
 * points at the matrices, which must outlive their bindings.
 */
#include "model/anim/animation_controller.h"

#include <algorithm>

namespace tessivo {

namespace {

bool validTrack(const AnimationController& controller, std::uint32_t track) {
    return track < controller.tracks.size();
}

// Blend accumulator for one output.
struct Blend {
    // Sum of the track weights blended in so far; 0 means no track has contributed and the other
    // fields are not yet meaningful.
    double weight = 0;
    Vec3 scaling;
    Quat rotation;
    Vec3 translation;
};

} // namespace

HRESULT createAnimationController(std::uint32_t maxOutputs, std::uint32_t maxSets, std::uint32_t maxTracks,
                                  std::uint32_t maxEvents, std::shared_ptr<AnimationController>& out) {
    // Cleared first, so a caller never keeps an earlier controller after a failure.
    out.reset();
    if (maxOutputs == 0 || maxSets == 0 || maxTracks == 0) {
        return E_INVALIDARG;
    }
    auto controller = std::make_shared<AnimationController>();
    controller->maxOutputs = maxOutputs;
    controller->maxSets = maxSets;
    controller->maxTracks = maxTracks;
    controller->maxEvents = maxEvents;
    // All track slots exist from the start, so the size of this vector is the bound that
    // validTrack checks.
    controller->tracks.resize(maxTracks);
    out = std::move(controller);
    return S_OK;
}

HRESULT cloneAnimationController(const AnimationController& source, std::uint32_t maxOutputs,
                                 std::uint32_t maxSets, std::uint32_t maxTracks, std::uint32_t maxEvents,
                                 std::shared_ptr<AnimationController>& out) {
    out.reset();
    if (source.outputs.size() > maxOutputs || source.sets.size() > maxSets) {
        return E_INVALIDARG;
    }
    std::shared_ptr<AnimationController> clone;
    const HRESULT result = createAnimationController(maxOutputs, maxSets, maxTracks, maxEvents, clone);
    if (failed(result)) {
        return result;
    }
    // Copies the matrix pointers too: until the clone's outputs are registered again, both
    // controllers write to the same matrices.
    clone->outputs = source.outputs;
    clone->sets = source.sets;
    // Bounded by both sizes: going from 2 tracks to 4 copies tracks 0 and 1 and leaves 2 and 3 at
    // their defaults.
    for (std::uint32_t t = 0; t < maxTracks && t < source.tracks.size(); ++t) {
        clone->tracks[t] = source.tracks[t];
    }
    clone->time = source.time;
    out = std::move(clone);
    return S_OK;
}

HRESULT registerAnimationOutput(AnimationController& controller, const std::string& name, Mat4* matrix) {
    if (!matrix) {
        return E_INVALIDARG;
    }
    // Searched before the capacity check, so a full controller can still re-point a name it
    // already has.
    for (AnimationOutput& output : controller.outputs) {
        if (output.name == name) {
            output.matrix = matrix;
            return S_OK;
        }
    }
    if (controller.outputs.size() >= controller.maxOutputs) {
        return E_FAIL;
    }
    controller.outputs.push_back(AnimationOutput{name, matrix});
    return S_OK;
}

void clearAnimationOutputs(AnimationController& controller) {
    controller.outputs.clear();
}

// Sets are compared by pointer, so two separate sets with equal contents can both be registered.
HRESULT registerAnimationSet(AnimationController& controller, std::shared_ptr<KeyframedAnimationSet> set) {
    if (!set || controller.sets.size() >= controller.maxSets ||
        std::find(controller.sets.begin(), controller.sets.end(), set) != controller.sets.end()) {
        return E_FAIL;
    }
    controller.sets.push_back(std::move(set));
    return S_OK;
}

HRESULT unregisterAnimationSet(AnimationController& controller, const KeyframedAnimationSet* set) {
    auto it = std::find_if(controller.sets.begin(), controller.sets.end(),
                           [&](const auto& s) { return s.get() == set; });
    if (!set || it == controller.sets.end()) {
        return E_FAIL;
    }
    // Tracks hold their own references, so erasing the set from the list alone would leave them
    // playing it. The sets after it move down one index.
    for (AnimationTrack& track : controller.tracks) {
        if (track.set.get() == set) {
            track.set.reset();
        }
    }
    controller.sets.erase(it);
    return S_OK;
}

HRESULT replaceAnimationSet(AnimationController& controller, const KeyframedAnimationSet* old,
                            std::shared_ptr<KeyframedAnimationSet> replacement) {
    auto it = std::find_if(controller.sets.begin(), controller.sets.end(),
                           [&](const auto& s) { return s.get() == old; });
    if (!old || !replacement || it == controller.sets.end() ||
        std::find(controller.sets.begin(), controller.sets.end(), replacement) != controller.sets.end()) {
        return E_FAIL;
    }
    // Only the set changes; position, speed, weight and enabled state carry over. The list entry
    // is assigned last because that step moves from replacement.
    for (AnimationTrack& track : controller.tracks) {
        if (track.set.get() == old) {
            track.set = replacement;
        }
    }
    *it = std::move(replacement);
    return S_OK;
}

std::shared_ptr<KeyframedAnimationSet> getAnimationSet(const AnimationController& controller,
                                                       std::uint32_t index) {
    return index < controller.sets.size() ? controller.sets[index] : nullptr;
}

// The set need not be registered with the controller, and null empties the track. The track's
// position is kept, so a new set starts there unless setTrackPosition is called.
HRESULT setTrackAnimationSet(AnimationController& controller, std::uint32_t track,
                             std::shared_ptr<KeyframedAnimationSet> set) {
    if (!validTrack(controller, track)) {
        return E_INVALIDARG;
    }
    controller.tracks[track].set = std::move(set);
    return S_OK;
}

// A disabled track's position stands still, so enabling it again resumes where it stopped.
HRESULT setTrackEnable(AnimationController& controller, std::uint32_t track, bool enabled) {
    if (!validTrack(controller, track)) {
        return E_INVALIDARG;
    }
    controller.tracks[track].enabled = enabled;
    return S_OK;
}

HRESULT setTrackSpeed(AnimationController& controller, std::uint32_t track, double speed) {
    if (!validTrack(controller, track)) {
        return E_INVALIDARG;
    }
    controller.tracks[track].speed = speed;
    return S_OK;
}

// Weights are relative and need not add up to 1: a track that alone animates an output has full
// effect at any positive weight.
HRESULT setTrackWeight(AnimationController& controller, std::uint32_t track, double weight) {
    if (!validTrack(controller, track)) {
        return E_INVALIDARG;
    }
    controller.tracks[track].weight = weight;
    return S_OK;
}

HRESULT setTrackPosition(AnimationController& controller, std::uint32_t track, double position) {
    if (!validTrack(controller, track)) {
        return E_INVALIDARG;
    }
    controller.tracks[track].position = position;
    return S_OK;
}

void resetTime(AnimationController& controller) {
    controller.time = 0.0;
}

// Sampling depends on the track positions, not on the global time. Passing 0 seconds writes the
// current pose without moving anything.
HRESULT advanceTime(AnimationController& controller, double seconds) {
    controller.time += seconds;
    std::vector<Blend> blends(controller.outputs.size());
    for (AnimationTrack& track : controller.tracks) {
        if (!track.enabled) {
            continue;
        }
        // Done before the set and weight test, so an enabled track keeps time while it has no set
        // or no weight. From position 1.0, 0.5 seconds at speed 2 gives 2.0.
        track.position += seconds * track.speed;
        // Written as a negation so that a NaN weight is skipped too; past this point total is
        // above 0 and the division below is defined.
        if (!track.set || !(track.weight > 0)) {
            continue;
        }
        const KeyframedAnimationSet& set = *track.set;
        // The track keeps its unwrapped position; only the sampling uses the converted one.
        const double position = periodicPosition(set, track.position);
        for (std::size_t o = 0; o < controller.outputs.size(); ++o) {
            const int a = findAnimation(set, controller.outputs[o].name);
            if (a < 0) {
                continue;
            }
            Vec3 s, t;
            Quat r;
            sampleAnimation(set, set.animations[static_cast<std::size_t>(a)], position, s, r, t);
            Blend& blend = blends[o];
            const double total = blend.weight + track.weight;
            // Running weighted average: with weights 1, 1 and 2 the shares are 1, 1/2 and 2/4,
            // which leaves the tracks contributing 1/4, 1/4 and 1/2.
            const float share = static_cast<float>(track.weight / total);
            // The first sample is copied, so the accumulator's starting values never enter the
            // blend.
            if (blend.weight == 0) {
                blend.scaling = s;
                blend.rotation = r;
                blend.translation = t;
            } else {
                blend.scaling = lerp(blend.scaling, s, share);
                blend.rotation = quatSlerp(blend.rotation, r, share);
                blend.translation = lerp(blend.translation, t, share);
            }
            blend.weight = total;
        }
    }
    // Matrices are written once, after all tracks are blended. A weight of 0 means no track
    // animated this output, and its matrix is left alone.
    for (std::size_t o = 0; o < controller.outputs.size(); ++o) {
        if (blends[o].weight > 0 && controller.outputs[o].matrix) {
            *controller.outputs[o].matrix =
                matrixScaleRotateTranslate(blends[o].scaling, blends[o].rotation, blends[o].translation);
        }
    }
    return S_OK;
}

} // namespace tessivo

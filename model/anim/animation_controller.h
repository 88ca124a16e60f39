#pragma once
// The animation controller: registered animation sets, tracks that play them, a global time, and
// animation outputs (frame matrices, by name) that every advance overwrites with the animated
// local matrices. Plain record plus free functions; shared through shared_ptr like the sets.
#include "model/anim/animation_set.h"
#include "common/math/math3d.h"
#include "model/mesh/hresult.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tessivo {

// A matrix that the controller writes: the local matrix of the frame named name.
struct AnimationOutput {
    std::string name;
    Mat4* matrix = nullptr;
};

// One track: the set it plays and how.
struct AnimationTrack {
    std::shared_ptr<KeyframedAnimationSet> set;
    bool enabled = false;
    double speed = 1.0;
    double weight = 1.0;
    double position = 0.0; // seconds into the set
};

// The controller.
struct AnimationController {
    std::uint32_t maxOutputs = 0;
    std::uint32_t maxSets = 0;
    std::uint32_t maxTracks = 0;
    std::uint32_t maxEvents = 0;
    std::vector<AnimationOutput> outputs;
    std::vector<std::shared_ptr<KeyframedAnimationSet>> sets;
    std::vector<AnimationTrack> tracks; // maxTracks entries
    double time = 0.0;                  // global time in seconds
};

// A new controller with these maxima (tracks start empty and disabled). E_INVALIDARG when a
// maximum of outputs, sets or tracks is 0.
HRESULT createAnimationController(std::uint32_t maxOutputs, std::uint32_t maxSets, std::uint32_t maxTracks,
                                  std::uint32_t maxEvents, std::shared_ptr<AnimationController>& out);

// A copy with other maxima: the same sets (shared), outputs and track settings (tracks past the
// new maximum are dropped). E_INVALIDARG when the source does not fit the maxima.
HRESULT cloneAnimationController(const AnimationController& source, std::uint32_t maxOutputs,
                                 std::uint32_t maxSets, std::uint32_t maxTracks, std::uint32_t maxEvents,
                                 std::shared_ptr<AnimationController>& out);

// Binds the output called name to matrix (a name already bound is re-pointed). E_FAIL when the
// controller has no room for another output; E_INVALIDARG for no matrix.
HRESULT registerAnimationOutput(AnimationController& controller, const std::string& name, Mat4* matrix);

// Drops every output binding.
void clearAnimationOutputs(AnimationController& controller);

// Adds a set. E_FAIL when it is already registered or the controller is full.
HRESULT registerAnimationSet(AnimationController& controller, std::shared_ptr<KeyframedAnimationSet> set);

// Removes a set; tracks playing it are left without a set. E_FAIL when it is not registered.
HRESULT unregisterAnimationSet(AnimationController& controller, const KeyframedAnimationSet* set);

// Puts replacement in the place of old (same index), moving tracks that played old to it.
HRESULT replaceAnimationSet(AnimationController& controller, const KeyframedAnimationSet* old,
                            std::shared_ptr<KeyframedAnimationSet> replacement);

// Set at index, or null when there is none.
std::shared_ptr<KeyframedAnimationSet> getAnimationSet(const AnimationController& controller,
                                                       std::uint32_t index);

// Track settings; each returns E_INVALIDARG for a track past the maximum.
HRESULT setTrackAnimationSet(AnimationController& controller, std::uint32_t track,
                             std::shared_ptr<KeyframedAnimationSet> set);
HRESULT setTrackEnable(AnimationController& controller, std::uint32_t track, bool enabled);
HRESULT setTrackSpeed(AnimationController& controller, std::uint32_t track, double speed);
HRESULT setTrackWeight(AnimationController& controller, std::uint32_t track, double weight);
HRESULT setTrackPosition(AnimationController& controller, std::uint32_t track, double position);

// Sets the global time back to 0 (track positions are kept).
void resetTime(AnimationController& controller);

// Advances the global time and every enabled track by seconds (times the track's speed), then
// writes each bound output that an enabled track animates: scale x rotation x translation of the
// tracks' samples, blended by track weight. Outputs no enabled track animates keep their matrices.
HRESULT advanceTime(AnimationController& controller, double seconds);

} // namespace tessivo

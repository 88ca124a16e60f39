#pragma once
// Keyframed animation sets: per animation (named after the frame it moves) scale, rotation and
// translation keys in ticks, plus the set's callback keys. Sets are shared between controllers
// and their clones through shared_ptr.
#include "common/math/math3d.h"
#include "model/mesh/hresult.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tessivo {

// How a set behaves past its period.
enum class PlaybackType : std::uint32_t {
    loop = 0,     // repeats
    once = 1,     // holds the last pose
    pingPong = 2, // runs back and forth
};

// The tick rate used when a file gives none.
inline constexpr double defaultTicksPerSecond = 4800.0;

// A scale or translation key: time in ticks and value.
struct VectorKey {
    float time = 0;
    Vec3 value;
};

// A rotation key: time in ticks and a unit quaternion (row-vector convention, as
// matrixRotationQuaternion reads it).
struct QuaternionKey {
    float time = 0;
    Quat value;
};

// A callback key: time in ticks and the data handed to a callback handler.
struct CallbackKey {
    float time = 0;
    void* callbackData = nullptr;
};

// The keys of one animation. Keys of each kind are sorted by time.
struct AnimationKeys {
    std::string name; // the frame (animation output) it drives
    std::vector<VectorKey> scaleKeys;
    std::vector<QuaternionKey> rotationKeys;
    std::vector<VectorKey> translationKeys;
};

// One keyframed animation set.
struct KeyframedAnimationSet {
    std::string name;
    double ticksPerSecond = defaultTicksPerSecond;
    PlaybackType playbackType = PlaybackType::loop;
    std::size_t capacity = 0; // most animations it accepts (0: no limit)
    std::vector<AnimationKeys> animations;
    std::vector<CallbackKey> callbackKeys;
};

// A new empty set (name, tick rate, playback type, capacity for animations, callback keys).
// E_INVALIDARG for a tick rate that is not above 0.
HRESULT createKeyframedAnimationSet(const std::string& name, double ticksPerSecond, PlaybackType playbackType,
                                    std::size_t capacity, const std::vector<CallbackKey>& callbackKeys,
                                    std::shared_ptr<KeyframedAnimationSet>& out);

// Adds an animation's keys under its name (keys are sorted by time here). E_FAIL when the set is
// full or already has an animation of that name.
HRESULT registerAnimationSRTKeys(KeyframedAnimationSet& set, AnimationKeys keys);

// Length of one pass in seconds: the latest key time over the tick rate.
double animationSetPeriod(const KeyframedAnimationSet& set);

// The position within the set (seconds) that a track position maps to under its playback type.
double periodicPosition(const KeyframedAnimationSet& set, double position);

// Scale, rotation and translation of one animation at a position in seconds (already periodic):
// vectors interpolated linearly, rotations spherically. Kinds without keys give scale 1,
// rotation identity, translation 0.
void sampleAnimation(const KeyframedAnimationSet& set, const AnimationKeys& keys, double position,
                     Vec3& scaling, Quat& rotation, Vec3& translation);

// Index of the animation named name, or -1.
int findAnimation(const KeyframedAnimationSet& set, const std::string& name);

} // namespace tessivo

/*
 * Creates keyframed sets, fills them and evaluates them at a moment. A set is created first and
 * then filled through registerAnimationSRTKeys, which leaves each key list sorted; the period and
 * the key search both rely on that order. To sample, periodicPosition folds a track position in
 * seconds into one pass, and sampleAnimation turns the result into ticks and looks up the keys
 * around it. Nothing is cached between calls, so the sampling functions read the set without
 * changing it.
 */
#include "model/anim/animation_set.h"

#include <algorithm>
#include <cmath>

namespace tessivo {

namespace {

// Index i such that keys[i].time <= t < keys[i+1].time, with the fraction between them.
template <typename Key> void locate(const std::vector<Key>& keys, float t, std::size_t& i, float& fraction) {
    // Needs a non-empty list, since front() and back() are read at once. Times outside the keys
    // hold the end key with fraction 0, so callers that test the fraction never touch keys[i + 1]
    // past the end.
    fraction = 0;
    if (t <= keys.front().time) {
        i = 0;
        return;
    }
    if (t >= keys.back().time) {
        i = keys.size() - 1;
        return;
    }
    // With keys at 0, 10, 10 and 20, t = 5 gives i = 0 and fraction 0.5, while t = 10 skips both
    // equal keys and gives i = 2, so a doubled time acts as a jump.
    auto upper = std::upper_bound(keys.begin(), keys.end(), t,
                                  [](float value, const Key& k) { return value < k.time; });
    i = static_cast<std::size_t>(upper - keys.begin()) - 1;
    const float span = keys[i + 1].time - keys[i].time;
    fraction = span > 0 ? (t - keys[i].time) / span : 0;
}

Vec3 sampleVector(const std::vector<VectorKey>& keys, float t, Vec3 fallback) {
    if (keys.empty()) {
        return fallback;
    }
    std::size_t i = 0;
    float fraction = 0;
    locate(keys, t, i, fraction);
    return fraction > 0 ? lerp(keys[i].value, keys[i + 1].value, fraction) : keys[i].value;
}

} // namespace

HRESULT createKeyframedAnimationSet(const std::string& name, double ticksPerSecond, PlaybackType playbackType,
                                    std::size_t capacity, const std::vector<CallbackKey>& callbackKeys,
                                    std::shared_ptr<KeyframedAnimationSet>& out) {
    out.reset();
    // Written as a negation so that NaN is refused along with 0 and negatives; animationSetPeriod
    // divides by this rate.
    if (!(ticksPerSecond > 0)) {
        return E_INVALIDARG;
    }
    auto set = std::make_shared<KeyframedAnimationSet>();
    set->name = name;
    set->ticksPerSecond = ticksPerSecond;
    set->playbackType = playbackType;
    set->capacity = capacity;
    set->callbackKeys = callbackKeys;
    out = std::move(set);
    return S_OK;
}

HRESULT registerAnimationSRTKeys(KeyframedAnimationSet& set, AnimationKeys keys) {
    // Tested before the sort, so a refused animation leaves the set unchanged. Unique names also
    // let findAnimation stop at its first match.
    if ((set.capacity != 0 && set.animations.size() >= set.capacity) || findAnimation(set, keys.name) >= 0) {
        return E_FAIL;
    }
    // Files list keys in time order; sorting is only needed (and its buffer only paid for) when not.
    auto sortByTime = [](auto& list) {
        auto byTime = [](const auto& a, const auto& b) { return a.time < b.time; };
        if (!std::is_sorted(list.begin(), list.end(), byTime)) {
            // Stable, because locate picks the later of two keys with equal times, so their order
            // in the list matters.
            std::stable_sort(list.begin(), list.end(), byTime);
        }
    };
    sortByTime(keys.scaleKeys);
    sortByTime(keys.rotationKeys);
    sortByTime(keys.translationKeys);
    set.animations.push_back(std::move(keys));
    return S_OK;
}

double animationSetPeriod(const KeyframedAnimationSet& set) {
    float last = 0;
    for (const AnimationKeys& a : set.animations) {
        // The lists are sorted, so back() is the latest key of its kind. Callback keys do not
        // lengthen the period.
        if (!a.scaleKeys.empty()) {
            last = std::max(last, a.scaleKeys.back().time);
        }
        if (!a.rotationKeys.empty()) {
            last = std::max(last, a.rotationKeys.back().time);
        }
        if (!a.translationKeys.empty()) {
            last = std::max(last, a.translationKeys.back().time);
        }
    }
    return last / set.ticksPerSecond;
}

double periodicPosition(const KeyframedAnimationSet& set, double position) {
    const double period = animationSetPeriod(set);
    // A set without keys, or with its last key at 0, has no length to fold into; this also keeps
    // fmod from dividing by 0.
    if (!(period > 0)) {
        return 0;
    }
    switch (set.playbackType) {
    case PlaybackType::once:
        return std::clamp(position, 0.0, period);
    case PlaybackType::pingPong: {
        // One cycle is there and back. With a period of 2, position 3 gives 4 - 3 = 1; position -1
        // becomes 3 and also gives 1.
        double p = std::fmod(position, 2 * period);
        if (p < 0) {
            p += 2 * period;
        }
        return p > period ? 2 * period - p : p;
    }
    case PlaybackType::loop:
    default: {
        // fmod keeps the sign of the position, hence the correction: with a period of 2, 5 gives 1
        // and -0.5 gives 1.5.
        double p = std::fmod(position, period);
        return p < 0 ? p + period : p;
    }
    }
}

void sampleAnimation(const KeyframedAnimationSet& set, const AnimationKeys& keys, double position,
                     Vec3& scaling, Quat& rotation, Vec3& translation) {
    // Multiplied in double and narrowed only then, to match the float key times: 0.5 s at 4800
    // ticks per second is 2400.
    const float t = static_cast<float>(position * set.ticksPerSecond);
    scaling = sampleVector(keys.scaleKeys, t, Vec3{1, 1, 1});
    translation = sampleVector(keys.translationKeys, t, Vec3{});
    rotation = Quat{};
    if (!keys.rotationKeys.empty()) {
        std::size_t i = 0;
        float fraction = 0;
        locate(keys.rotationKeys, t, i, fraction);
        rotation = fraction > 0
                       ? quatSlerp(keys.rotationKeys[i].value, keys.rotationKeys[i + 1].value, fraction)
                       : keys.rotationKeys[i].value;
    }
}

int findAnimation(const KeyframedAnimationSet& set, const std::string& name) {
    for (std::size_t i = 0; i < set.animations.size(); ++i) {
        if (set.animations[i].name == name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

} // namespace tessivo

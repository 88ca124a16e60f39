#include "platform/sound_kit/sound_kit.h"
#include "tests/fuzz/targets/fuzz_targets.h"

#include <cstdlib>

namespace tessivo::fuzz {

// One manager for the whole run: opening the device per input would dominate the time.
SoundManager* fuzzSoundManager() {
    static SoundManager* manager = [] {
        // No real device: the dummy driver mixes into nothing (the disk driver would also do).
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        SoundManager* created = createSoundManager();
        fuzzCheck(created != nullptr, "a sound manager is made");
        fuzzCheck(initializeSoundManager(created, nullptr, soundCooperativePriority) == S_OK,
                  "the dummy audio driver opens");
        return created;
    }();
    return manager;
}

int fuzzWav(const std::uint8_t* data, std::size_t size) {
    SoundManager* manager = fuzzSoundManager();
    Sound* sound = nullptr;
    const HRESULT result = createSoundFromMemory(manager, data, size, soundCreateGlobalFocus, &sound);
    if (result != S_OK) {
        fuzzCheck(sound == nullptr, "a failed creation gives no sound");
        return 0;
    }
    fuzzCheck(sound != nullptr && manager->liveSounds == 1, "a created sound is live");
    // Play, stop and reset touch the decoded samples without waiting for the mixer.
    fuzzCheck(soundPlay(sound, 0, soundPlayLooping, soundVolumeMax, soundFrequencyOriginal, 0) == S_OK,
              "a decoded sound plays");
    soundStop(sound);
    soundReset(sound);
    destroySound(sound);
    fuzzCheck(manager->liveSounds == 0, "a destroyed sound frees its channel");
    return 0;
}

} // namespace tessivo::fuzz

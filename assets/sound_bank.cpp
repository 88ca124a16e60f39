#include "assets/sound_bank.h"

#include "assets/asset_reader.h"

#include <cstring>
#include <new>

namespace tessivo {
namespace {

// File names longer than this did not fit the 256-character name the bank converts them into.
constexpr std::size_t maxSoundFileNameBytes = 255;

// Stops, rewinds and destroys whatever the slot holds, leaving it empty.
void emptySlot(SoundBank& bank, std::uint32_t slot) {
    Sound*& sound = bank.slots[slot];
    if (!sound) {
        return;
    }
    if (soundIsPlaying(sound)) {
        soundStop(sound);
        soundReset(sound);
    }
    destroySound(sound);
    sound = nullptr;
}

// Loads the slot and plays it with the given play flags.
void loadAndPlay(SoundBank* bank, std::uint32_t slot, const char* file, std::uint32_t flags) {
    if (!loadSlot(bank, slot, file)) {
        return;
    }
    soundPlay(bank->slots[slot], 0, flags, soundVolumeMax, soundFrequencyOriginal, 0);
}

} // namespace

HRESULT createSoundFromAsset(SoundManager* manager, Sound** outSound, const char* path,
                             std::uint32_t creationFlags) {
    if (outSound) {
        *outSound = nullptr;
    }
    if (!manager) {
        return E_FAIL;
    }
    std::size_t length = 0;
    AssetBlock block = readAsset(path, length);
    return createSoundFromMemory(manager, block.get(), length, creationFlags, outSound);
}

SoundBank* createSoundBank(SDL_Window* window) {
    SoundBank* bank = new (std::nothrow) SoundBank();
    if (!bank) {
        return nullptr;
    }
    bank->soundManager = createSoundManager();
    if (!bank->soundManager) {
        delete bank;
        return nullptr;
    }
    // Without a device both steps fail; the bank lives on and its loads fail instead.
    initializeSoundManager(bank->soundManager, window, soundCooperativePriority);
    setSoundPrimaryFormat(bank->soundManager, 2, 22050, 16);
    return bank;
}

bool loadSlot(SoundBank* bank, std::uint32_t slot, const char* file) {
    if (!bank || slot >= soundSlotCount) {
        return false;
    }
    emptySlot(*bank, slot);
    if (!file || std::strlen(file) > maxSoundFileNameBytes) {
        return false;
    }
    Sound* sound = nullptr;
    if (failed(createSoundFromAsset(bank->soundManager, &sound, file, soundCreateGlobalFocus))) {
        return false;
    }
    bank->slots[slot] = sound;
    return true;
}

void playSlot(SoundBank* bank, std::uint32_t slot, const char* file) {
    loadAndPlay(bank, slot, file, 0);
}

void loopSlot(SoundBank* bank, std::uint32_t slot, const char* file) {
    loadAndPlay(bank, slot, file, soundPlayLooping);
}

void stopSlot(SoundBank* bank, std::uint32_t slot) {
    if (!bank || slot >= soundSlotCount) {
        return;
    }
    Sound* sound = bank->slots[slot];
    if (sound && soundIsPlaying(sound)) {
        soundStop(sound);
    }
}

void destroySoundBank(SoundBank* bank) {
    if (!bank) {
        return;
    }
    for (std::uint32_t slot = 0; slot < soundSlotCount; ++slot) {
        emptySlot(*bank, slot);
    }
    destroySoundManager(bank->soundManager);
    delete bank;
}

} // namespace tessivo

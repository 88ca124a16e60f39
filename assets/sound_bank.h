#pragma once
// The sound bank: 64 numbered slots, each holding the sound last loaded into it from an
// enciphered asset file. Scripts' playSound, loopSound and stopSound land here.
#include "common/result/result.h"
#include "platform/sound_kit/sound_kit.h"

#include <array>
#include <cstdint>
#include <memory>

namespace tessivo {

// Number of sound slots; slots are numbered 0 … soundSlotCount - 1.
inline constexpr std::uint32_t soundSlotCount = 64;

// The bank. Owns its sound manager and every sound in its slots.
struct SoundBank {
    SoundManager* soundManager = nullptr;       // the audio device; never null in a created bank
    std::array<Sound*, soundSlotCount> slots{}; // null where a slot is empty
};

// Reads the enciphered sound file at path and makes a sound of it through manager; *outSound
// receives it (null on failure). E_FAIL at once without a manager; a file that cannot be read is
// handed on as no data and refused with E_INVALIDARG; otherwise the kit's result. The deciphered
// buffer is freed before returning: the kit keeps its own decoded copy of the samples.
HRESULT createSoundFromAsset(SoundManager* manager, Sound** outSound, const char* path,
                             std::uint32_t creationFlags);

// Makes a bank with empty slots and a manager initialised on window (may be null: SDL needs none)
// at 2 channels, 22050 Hz, 16 bits. Without a working audio device the bank still exists and every
// load fails quietly. Null only when memory runs out. Free with destroySoundBank.
SoundBank* createSoundBank(SDL_Window* window = nullptr);

// Replaces the slot's sound by one read afresh from file: the old sound is stopped, rewound and
// destroyed first; a file that cannot be read or is no sound leaves the slot empty. Slots above 63
// and a null bank are ignored. True when the slot now holds a sound.
bool loadSlot(SoundBank* bank, std::uint32_t slot, const char* file);

// loadSlot, then plays the new sound once from its start.
void playSlot(SoundBank* bank, std::uint32_t slot, const char* file);

// loadSlot, then plays the new sound in a loop from its start.
void loopSlot(SoundBank* bank, std::uint32_t slot, const char* file);

// Stops the slot's sound if it is playing; it stays loaded and is not rewound. Slots above 63,
// empty slots and a null bank are ignored.
void stopSlot(SoundBank* bank, std::uint32_t slot);

// Stops and destroys every slot's sound in slot order, then the manager, then frees the bank.
// Null is allowed.
void destroySoundBank(SoundBank* bank);

// Calls destroySoundBank, for holding a bank in a std::unique_ptr.
struct SoundBankDestroyer {
    void operator()(SoundBank* bank) const { destroySoundBank(bank); }
};
using SoundBankHandle = std::unique_ptr<SoundBank, SoundBankDestroyer>;

} // namespace tessivo

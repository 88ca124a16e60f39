#pragma once
// Sounds over SDL2_mixer, in the shape of the DirectSound sound manager and its sounds: one
// manager owns the audio device; each sound is a fully decoded sample with a mixer channel of its
// own, so stopping, resetting and playing one sound never touches another.
#include "common/result/result.h"

#include <array>
#include <cstddef>
#include <cstdint>

struct SDL_Window;
struct Mix_Chunk;

namespace tessivo {

// Cooperative level asked for by the sound bank (DirectSound's "priority"); SDL has no such levels.
inline constexpr int soundCooperativePriority = 2;
// Creation flag to keep a sound audible when the window loses focus; SDL always does, so it is accepted and
// ignored.
inline constexpr std::uint32_t soundCreateGlobalFocus = 0x8000;
// Play flag: repeat the sound until it is stopped.
inline constexpr std::uint32_t soundPlayLooping = 1;
// Mixer channels the device gets: each live sound holds one, so this many sounds can exist at once.
inline constexpr int soundMixerChannelCount = 64;
// Quietest and loudest volume, in hundredths of a decibel of attenuation.
inline constexpr std::int32_t soundVolumeMin = -10000, soundVolumeMax = 0;
// Full left and full right pan, in hundredths of a decibel taken from the other side.
inline constexpr std::int32_t soundPanLeft = -10000, soundPanRight = 10000;
// Frequency argument of soundPlay that keeps the file's own rate.
inline constexpr std::int32_t soundFrequencyOriginal = -1;

// The audio device and the bookkeeping of its mixer channels. SDL_mixer has one device per
// process, so only one manager may exist at a time.
struct SoundManager {
    bool audioStarted = false; // this manager holds a reference on SDL's audio subsystem
    bool deviceOpen = false;   // the mixer is open on a device
    int channels = 0;          // the device format last asked for
    int frequency = 0;
    int bits = 0;
    int liveSounds = 0;                                      // sounds made by this manager, not yet destroyed
    std::array<bool, soundMixerChannelCount> channelTaken{}; // channel i belongs to a live sound
};

// One loaded sound. Made by createSoundFromMemory, freed by destroySound.
struct Sound {
    SoundManager* manager = nullptr; // the manager that made it; not owned
    Mix_Chunk* chunk = nullptr;      // the decoded samples; owned
    int channel = -1;                // the mixer channel reserved for this sound
    bool paused = false;             // stopped partway: the next play resumes from there
};

// A new manager that holds no device yet, or null when memory runs out. Free with destroySoundManager.
SoundManager* createSoundManager();

// Starts SDL's audio subsystem (independently of video) and opens the mixer on the default device
// at 2 channels, 22050 Hz, 16 bits with soundMixerChannelCount channels. The window and the
// cooperative level have no SDL counterpart and are not used. E_FAIL when there is no device;
// the manager then stays usable and every sound creation fails.
HRESULT initializeSoundManager(SoundManager* manager, SDL_Window* window, int cooperativeLevel);

// Sets the device format (channels 1 or 2, 8 or 16 bits, 8000 to 192000 Hz), reopening the device
// when it differs from the current one. E_INVALIDARG for other values, E_FAIL without a device or
// while sounds exist (their samples are decoded for the old format).
HRESULT setSoundPrimaryFormat(SoundManager* manager, int channels, int frequency, int bits);

// Decodes a RIFF WAVE file held in memory (SDL_mixer's other loaders leak on bad files and are not
// used) into a new sound; *outSound receives it (null on failure). The data is copied while
// decoding, so the caller keeps ownership of it and may free it on return. E_INVALIDARG for null
// or empty data, E_FAIL without a device, for data that is no WAV file or for a file without one
// sample frame, E_OUTOFMEMORY when all mixer channels
// are held or memory runs out. creationFlags (soundCreateGlobalFocus) need nothing under SDL.
HRESULT createSoundFromMemory(SoundManager* manager, const void* data, std::size_t length,
                              std::uint32_t creationFlags, Sound** outSound);

// Closes the device and frees the manager; destroy its sounds first. Null is allowed.
void destroySoundManager(SoundManager* manager);

// True while the sound is being played (not stopped, not finished).
bool soundIsPlaying(const Sound* sound);

// Stops the sound where it is; a following play resumes from that point.
HRESULT soundStop(Sound* sound);

// Sets the play position back to the start (stopping it if it plays).
HRESULT soundReset(Sound* sound);

// Plays the sound from its position, once or with soundPlayLooping in a loop. volume is
// soundVolumeMin…soundVolumeMax, pan soundPanLeft…soundPanRight; frequency must be
// soundFrequencyOriginal (or 0): changing a sound's rate is not offered. priority is ignored.
// A sound that is already playing goes on playing. E_INVALIDARG for values out of range.
HRESULT soundPlay(Sound* sound, std::uint32_t priority, std::uint32_t flags, std::int32_t volume,
                  std::int32_t frequency, std::int32_t pan);

// Stops the sound, frees its samples and its channel, and frees the sound. Null is allowed.
void destroySound(Sound* sound);

} // namespace tessivo

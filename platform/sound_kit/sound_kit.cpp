#include "platform/sound_kit/sound_kit.h"

#include "platform/sound_kit/alsa_messages.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

namespace tessivo {
namespace {

// Samples per mixing pass: about 46 ms at 22050 Hz.
constexpr int mixerChunkSamples = 1024;

// True when bytes start like a RIFF WAVE file, the one kind the kit takes. SDL_mixer would also
// take AIFF, Creative VOC and, through its music decoders, Ogg, FLAC, MP3, MIDI and tracker
// modules, but those loaders leak memory on malformed files (VOC: on every file), and a script may
// load a sound every frame.
bool isOfferedSoundFormat(const unsigned char* bytes, std::size_t length) {
    return length >= 12 && std::memcmp(bytes, "RIFF", 4) == 0 && std::memcmp(bytes + 8, "WAVE", 4) == 0;
}

std::uint32_t readLittle32(const unsigned char* bytes) {
    return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

void writeLittle32(unsigned char* bytes, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes[i] = static_cast<unsigned char>(value >> (8 * i));
    }
}

// SDL allocates what a RIFF chunk claims before it reads the chunk, so a file of a few bytes that
// claims gigabytes asks for gigabytes. Returns a copy of the file whose RIFF size and overrunning
// chunk (necessarily the last one found) are cut to the bytes present, or an empty vector when
// every claim fits and the file can be decoded as it is. A cut file decodes as SDL decodes any
// truncated file.
std::vector<unsigned char> wavWithClaimsCut(const unsigned char* bytes, std::size_t length) {
    std::vector<unsigned char> copy;
    const auto cut = [&](std::size_t at, std::uint32_t value) {
        if (copy.empty()) {
            copy.assign(bytes, bytes + length);
        }
        writeLittle32(copy.data() + at, value);
    };
    if (readLittle32(bytes + 4) > length - 8) {
        cut(4, static_cast<std::uint32_t>(length - 8));
    }
    std::size_t at = 12;
    while (length - at >= 8) {
        const std::uint32_t size = readLittle32(bytes + at + 4);
        const std::size_t remaining = length - at - 8;
        if (size > remaining) {
            cut(at + 4, static_cast<std::uint32_t>(remaining));
            break;
        }
        at += 8 + size + (size & 1u); // chunks are padded to even sizes
        if (at > length) {
            break;
        }
    }
    return copy;
}

// Opens the mixer at the given format and gives it all its channels, none playing.
bool openMixer(SoundManager& manager, int channels, int frequency, int bits) {
    const Uint16 format = bits == 8 ? AUDIO_U8 : AUDIO_S16SYS;
    if (Mix_OpenAudio(frequency, format, channels, mixerChunkSamples) != 0) {
        manager.deviceOpen = false;
        return false;
    }
    Mix_AllocateChannels(soundMixerChannelCount);
    manager.deviceOpen = true;
    manager.channels = channels;
    manager.frequency = frequency;
    manager.bits = bits;
    return true;
}

// Hundredths of a decibel of attenuation as a linear factor 0…1.
double attenuationGain(std::int32_t hundredthsOfDecibel) {
    return std::pow(10.0, static_cast<double>(hundredthsOfDecibel) / 2000.0);
}

} // namespace

SoundManager* createSoundManager() {
    return new (std::nothrow) SoundManager();
}

HRESULT initializeSoundManager(SoundManager* manager, SDL_Window* /*window*/, int /*cooperativeLevel*/) {
    if (!manager) {
        return E_INVALIDARG;
    }
    if (!manager->audioStarted) {
        silenceAlsaLibraryMessages();
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            return E_FAIL;
        }
        manager->audioStarted = true;
        // Compressed formats are optional: whatever decoders are present get loaded.
        Mix_Init(MIX_INIT_OGG | MIX_INIT_MP3 | MIX_INIT_FLAC);
    }
    if (manager->deviceOpen) {
        return S_OK;
    }
    return openMixer(*manager, 2, 22050, 16) ? S_OK : E_FAIL;
}

HRESULT setSoundPrimaryFormat(SoundManager* manager, int channels, int frequency, int bits) {
    if (!manager || channels < 1 || channels > 2 || (bits != 8 && bits != 16) || frequency < 8000 ||
        frequency > 192000) {
        return E_INVALIDARG;
    }
    if (!manager->deviceOpen) {
        return E_FAIL;
    }
    if (manager->channels == channels && manager->frequency == frequency && manager->bits == bits) {
        return S_OK;
    }
    if (manager->liveSounds > 0) {
        return E_FAIL;
    }
    Mix_CloseAudio();
    manager->deviceOpen = false;
    return openMixer(*manager, channels, frequency, bits) ? S_OK : E_FAIL;
}

HRESULT createSoundFromMemory(SoundManager* manager, const void* data, std::size_t length,
                              std::uint32_t /*creationFlags*/, Sound** outSound) {
    if (!outSound) {
        return E_INVALIDARG;
    }
    *outSound = nullptr;
    if (!manager || !data || length == 0 || length > static_cast<std::size_t>(INT_MAX)) {
        return E_INVALIDARG;
    }
    if (!manager->deviceOpen || !isOfferedSoundFormat(static_cast<const unsigned char*>(data), length)) {
        return E_FAIL;
    }
    int channel = 0;
    while (channel < soundMixerChannelCount && manager->channelTaken[static_cast<std::size_t>(channel)]) {
        ++channel;
    }
    if (channel == soundMixerChannelCount) {
        return E_OUTOFMEMORY;
    }
    const std::vector<unsigned char> cutFile = wavWithClaimsCut(static_cast<const unsigned char*>(data), length);
    SDL_RWops* stream = cutFile.empty() ? SDL_RWFromConstMem(data, static_cast<int>(length))
                                        : SDL_RWFromConstMem(cutFile.data(), static_cast<int>(cutFile.size()));
    if (!stream) {
        return E_OUTOFMEMORY;
    }
    // Decodes the whole file into the device's format and closes the stream.
    Mix_Chunk* chunk = Mix_LoadWAV_RW(stream, 1);
    if (!chunk) {
        return E_FAIL;
    }
    if (chunk->alen == 0) {
        // A file without one sample frame: SDL_mixer decodes it but refuses to play it.
        Mix_FreeChunk(chunk);
        return E_FAIL;
    }
    Sound* sound = new (std::nothrow) Sound();
    if (!sound) {
        Mix_FreeChunk(chunk);
        return E_OUTOFMEMORY;
    }
    sound->manager = manager;
    sound->chunk = chunk;
    sound->channel = channel;
    manager->channelTaken[static_cast<std::size_t>(channel)] = true;
    ++manager->liveSounds;
    *outSound = sound;
    return S_OK;
}

void destroySoundManager(SoundManager* manager) {
    if (!manager) {
        return;
    }
    if (manager->deviceOpen) {
        Mix_CloseAudio();
    }
    if (manager->audioStarted) {
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    delete manager;
}

bool soundIsPlaying(const Sound* sound) {
    return sound && Mix_Playing(sound->channel) != 0 && Mix_Paused(sound->channel) == 0;
}

HRESULT soundStop(Sound* sound) {
    if (!sound) {
        return E_INVALIDARG;
    }
    if (soundIsPlaying(sound)) {
        Mix_Pause(sound->channel);
        sound->paused = true;
    }
    return S_OK;
}

HRESULT soundReset(Sound* sound) {
    if (!sound) {
        return E_INVALIDARG;
    }
    // A halted channel has forgotten its position: the next play starts at the first sample.
    Mix_HaltChannel(sound->channel);
    sound->paused = false;
    return S_OK;
}

HRESULT soundPlay(Sound* sound, std::uint32_t /*priority*/, std::uint32_t flags, std::int32_t volume,
                  std::int32_t frequency, std::int32_t pan) {
    if (!sound || volume < soundVolumeMin || volume > soundVolumeMax || pan < soundPanLeft ||
        pan > soundPanRight || (frequency != soundFrequencyOriginal && frequency != 0)) {
        return E_INVALIDARG;
    }
    const int channel = sound->channel;
    Mix_Volume(channel, static_cast<int>(std::lround(MIX_MAX_VOLUME * attenuationGain(volume))));
    // A pan to one side takes its attenuation from the other side.
    const double left = pan > 0 ? attenuationGain(-pan) : 1.0;
    const double right = pan < 0 ? attenuationGain(pan) : 1.0;
    Mix_SetPanning(channel, static_cast<Uint8>(std::lround(255 * left)),
                   static_cast<Uint8>(std::lround(255 * right)));
    if (sound->paused && Mix_Playing(channel) != 0) {
        Mix_Resume(channel);
        sound->paused = false;
        return S_OK;
    }
    sound->paused = false;
    if (soundIsPlaying(sound)) {
        return S_OK;
    }
    const int loops = (flags & soundPlayLooping) ? -1 : 0;
    return Mix_PlayChannel(channel, sound->chunk, loops) == channel ? S_OK : E_FAIL;
}

void destroySound(Sound* sound) {
    if (!sound) {
        return;
    }
    Mix_HaltChannel(sound->channel);
    Mix_UnregisterAllEffects(sound->channel);
    Mix_Volume(sound->channel, MIX_MAX_VOLUME);
    Mix_FreeChunk(sound->chunk);
    if (sound->manager) {
        sound->manager->channelTaken[static_cast<std::size_t>(sound->channel)] = false;
        --sound->manager->liveSounds;
    }
    delete sound;
}

} // namespace tessivo

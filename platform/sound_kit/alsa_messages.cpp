#include "platform/sound_kit/alsa_messages.h"

#include <dlfcn.h>

namespace tessivo {
namespace {

// The shape of ALSA's snd_lib_error_handler_t.
using AlsaErrorHandler = void (*)(const char* file, int line, const char* function, int error,
                                  const char* format, ...);
using SetAlsaErrorHandler = int (*)(AlsaErrorHandler handler);

void dropAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

} // namespace

void silenceAlsaLibraryMessages() {
    static bool done = false;
    if (done) {
        return;
    }
    done = true;
    // Kept loaded for the process's life: the handler must stay in force while SDL uses ALSA.
    void* library = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
    if (!library) {
        return;
    }
    const auto setHandler = reinterpret_cast<SetAlsaErrorHandler>(dlsym(library, "snd_lib_error_set_handler"));
    if (setHandler) {
        setHandler(dropAlsaMessage);
    }
}

} // namespace tessivo

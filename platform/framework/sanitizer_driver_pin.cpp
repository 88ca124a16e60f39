#include "platform/framework/sanitizer_driver_pin.h"

#include <dlfcn.h>

#include <initializer_list>

namespace tessivo {

void keepGlDriverLoadedForLeakCheck() {
#if defined(__SANITIZE_ADDRESS__)
    // RTLD_NOLOAD: only a driver the context already loaded is kept; none is loaded here.
    for (const char* name : {"/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", "/usr/lib64/dri/swrast_dri.so", "/usr/lib/dri/swrast_dri.so"}) {
        if (dlopen(name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE) != nullptr) {
            return;
        }
    }
#endif
}

} // namespace tessivo

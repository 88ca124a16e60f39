#pragma once
// Keeps Mesa's software GL driver loaded for the whole test program.
#include <dlfcn.h>

#include <initializer_list>

namespace tessivo::test {

// Mesa unloads its software driver when the last context goes; allocations it never freed then
// have no module to be named by, and the leak checker's suppression of that driver cannot match.
// Keeping the driver mapped until exit lets the suppression apply.
inline bool pinSoftwareDriver() {
    static const bool pinned = [] {
        for (const char* path : {"/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", "/usr/lib64/dri/swrast_dri.so",
                                 "/usr/lib/dri/swrast_dri.so"}) {
            if (dlopen(path, RTLD_NOW | RTLD_NODELETE) != nullptr) {
                return true;
            }
        }
        return false;
    }();
    return pinned;
}

} // namespace tessivo::test

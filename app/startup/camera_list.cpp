#include "app/startup/camera_list.h"

#include "app/lifecycle/camera.h"

#include <cstdio>
#include <string>
#include <vector>

namespace tessivo {

void printCameraNames() {
    const std::vector<std::string> names = listCameraNames();
    for (const std::string& name : names) {
        std::printf("%s\n", name.c_str());
    }
    std::fflush(stdout);
    if (names.empty()) {
        // Standard output stays a list of names (empty), for scripts that read it.
        std::fputs("tessivo: no camera found (no V4L2 device under /dev/video* could be opened)\n", stderr);
    }
}

} // namespace tessivo

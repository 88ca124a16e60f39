#include "app/startup/camera_list.h"

#include "app/lifecycle/camera.h"

#include <cstdio>

namespace tessivo {

void printCameraNames() {
    for (const std::string& name : listCameraNames()) {
        std::printf("%s\n", name.c_str());
    }
    std::fflush(stdout);
}

} // namespace tessivo

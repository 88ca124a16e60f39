#include "app/startup/camera_list.h"

#include <cstdio>

namespace tessivo {

void printCameraNames() {
    // Camera enumeration lives in platform/capture (listCameraNames); until it is linked in, no
    // camera can be named.
    std::fflush(stdout);
}

} // namespace tessivo

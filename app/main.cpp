#include "app/startup/startup.h"

#include <malloc.h>

int main(int argc, char** argv) {
    // Every frame allocates and frees its camera-sized pictures. A fixed mmap threshold keeps such
    // blocks out of the heap (glibc otherwise raises the threshold after the first free), so the
    // heap does not fragment and grow over a long run.
    mallopt(M_MMAP_THRESHOLD, 64 * 1024);
    return tessivo::runApplication(argc, argv);
}

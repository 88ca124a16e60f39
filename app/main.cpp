#include "app/startup/startup.h"

#include <opencv2/core/utility.hpp>

#include <cstdlib>
#include <malloc.h>

int main(int argc, char** argv) {
    // Tracking allocates and frees pictures of the camera's size every frame. A fixed mmap
    // threshold keeps such blocks out of the heap (glibc otherwise raises the threshold after the
    // first free), so the heap does not fragment and grow over a long run. 128 KiB (glibc's own
    // starting value) and not lower: the GL driver allocates and frees blocks of some 68 KiB for
    // every draw, and mapping each of them afresh cost every frame thousands of page faults and
    // unmaps (about a fifth of a frame's time on the software rasteriser).
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    // TESSIVO_CV_THREADS=N gives OpenCV N threads (1: all of tracking on the main thread, so that
    // profilers and instruction counts see its whole cost below the frame's own calls).
    if (const char* threads = std::getenv("TESSIVO_CV_THREADS")) {
        cv::setNumThreads(std::atoi(threads));
    }
    return tessivo::runApplication(argc, argv);
}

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
    // Setting the mmap threshold also fixes glibc's trim threshold at 128 KiB, so the heap's top
    // went back to the kernel whenever the GL driver freed its per-draw blocks and was taken back
    // at the next draw: some 200 brk calls and their page faults a frame, a quarter of the drawing
    // time on the software rasteriser. Freed memory at the top is kept up to 32 MiB instead; the
    // heap still grows only to the run's peak.
    mallopt(M_TRIM_THRESHOLD, 32 * 1024 * 1024);
    // TESSIVO_CV_THREADS=N gives OpenCV N threads (1: all of tracking on the main thread, so that
    // profilers and instruction counts see its whole cost below the frame's own calls).
    if (const char* threads = std::getenv("TESSIVO_CV_THREADS")) {
        cv::setNumThreads(std::atoi(threads));
    }
    return tessivo::runApplication(argc, argv);
}

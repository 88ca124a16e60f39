#pragma once
// Bitmap stamps: pictures that a script puts onto the window. Any thread may queue a stamp; the main
// thread, which owns the GL context, takes them and draws them (stamp_drawing.h).
#include "platform/image/image.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tessivo {

// A destination rectangle in window pixels, origin at the top-left, y down. A negative width or
// height mirrors the picture, as a stretching blit does; x, y is then the right or bottom edge.
struct StampRect {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// One picture stretched onto one rectangle.
struct Stamp {
    DecodedImage picture; // BGRA, row 0 at the top
    StampRect rect;
};

// Records whether the framework has a window to stamp on. Set by the framework (main thread); read
// from any thread. False until set.
void setStampWindowAvailable(bool available);

// True while the framework has said there is a window.
bool stampWindowAvailable();

// Reads the image file at path straight from the file system (not enciphered) and queues it for
// rect. Does nothing and returns false when there is no window, the rectangle has no area or the
// file is no picture platform/image decodes. Any thread.
bool queueStampFile(const char* path, StampRect rect);

// Queues a stamp (an empty picture or a rectangle without area is dropped). Queued stamps that the
// new one covers completely are dropped: they could never be seen. Any thread.
void queueStamp(Stamp stamp);

// Hands every queued stamp to the caller in queue order and empties the queue. Any thread.
std::vector<Stamp> takeQueuedStamps();

// Number of stamps waiting in the queue. Any thread.
std::size_t queuedStampCount();

// Empties the queue. Any thread.
void discardQueuedStamps();

// True when outer's area contains inner's (both taken with mirroring undone) and outer has an area.
bool stampRectCovers(const StampRect& outer, const StampRect& inner);

} // namespace tessivo

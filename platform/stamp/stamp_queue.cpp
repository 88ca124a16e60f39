#include "platform/stamp/stamp_queue.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <utility>

namespace tessivo {
namespace {

// The queue is the one piece of state that two threads touch: the init worker pushes while the main
// thread draws.
std::mutex queueMutex;
std::vector<Stamp> queue;
std::atomic<bool> windowAvailable{false};

// Edges of a rectangle in 64 bits, mirroring undone: left <= right, top <= bottom.
struct Edges {
    std::int64_t left, top, right, bottom;
};

Edges edgesOf(const StampRect& rect) {
    const std::int64_t x0 = rect.x;
    const std::int64_t x1 = x0 + rect.width;
    const std::int64_t y0 = rect.y;
    const std::int64_t y1 = y0 + rect.height;
    return {std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
}

bool hasArea(const StampRect& rect) {
    return rect.width != 0 && rect.height != 0;
}

} // namespace

void setStampWindowAvailable(bool available) {
    windowAvailable.store(available, std::memory_order_release);
}

bool stampWindowAvailable() {
    return windowAvailable.load(std::memory_order_acquire);
}

bool queueStampFile(const char* path, StampRect rect) {
    if (!stampWindowAvailable() || !hasArea(rect) || path == nullptr) {
        return false;
    }
    Stamp stamp;
    stamp.rect = rect;
    if (!loadImageFile(path, stamp.picture) || stamp.picture.empty()) {
        return false;
    }
    queueStamp(std::move(stamp));
    return true;
}

void queueStamp(Stamp stamp) {
    if (stamp.picture.empty() || !hasArea(stamp.rect)) {
        return;
    }
    std::lock_guard<std::mutex> lock(queueMutex);
    // A script that redraws a full-window picture every step of a long init would otherwise keep
    // every copy until the next frame.
    std::erase_if(queue, [&](const Stamp& queued) { return stampRectCovers(stamp.rect, queued.rect); });
    queue.push_back(std::move(stamp));
}

std::vector<Stamp> takeQueuedStamps() {
    std::lock_guard<std::mutex> lock(queueMutex);
    return std::exchange(queue, {});
}

std::size_t queuedStampCount() {
    std::lock_guard<std::mutex> lock(queueMutex);
    return queue.size();
}

void discardQueuedStamps() {
    std::vector<Stamp> dropped = takeQueuedStamps(); // freed outside the lock
}

bool stampRectCovers(const StampRect& outer, const StampRect& inner) {
    if (!hasArea(outer)) {
        return false;
    }
    const Edges o = edgesOf(outer);
    const Edges i = edgesOf(inner);
    return o.left <= i.left && o.top <= i.top && o.right >= i.right && o.bottom >= i.bottom;
}

} // namespace tessivo

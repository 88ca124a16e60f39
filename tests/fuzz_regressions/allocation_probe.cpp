#include "tests/fuzz_regressions/allocation_probe.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<std::size_t> largestRequest{0};
}

std::size_t largestAllocationRequest() { return largestRequest.load(); }

void resetLargestAllocationRequest() { largestRequest = 0; }

namespace {
// Records the request and takes the block from malloc (null when there is none).
void* allocateWatched(std::size_t size) {
    std::size_t seen = largestRequest.load();
    while (size > seen && !largestRequest.compare_exchange_weak(seen, size)) {
    }
    return std::malloc(size ? size : 1);
}
} // namespace

// The plain and the nothrow forms both come here, so every block they give is freed by free.
void* operator new(std::size_t size) {
    if (void* block = allocateWatched(size)) {
        return block;
    }
    throw std::bad_alloc();
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocateWatched(size); }

void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }

void operator delete(void* block) noexcept { std::free(block); }

void operator delete(void* block, std::size_t) noexcept { std::free(block); }

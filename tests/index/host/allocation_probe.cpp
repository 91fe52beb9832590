/*
 * Replaces the program's global operator new and delete with versions on malloc and free, and
 * keeps the largest size requested while a probe has recording switched on.
 */
#include "tests/index/host/allocation_probe.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<bool> g_recording{false};
std::atomic<size_t> g_largest{0};

void* Allocate(size_t size) {
    if (g_recording.load(std::memory_order_relaxed)) {
        size_t seen = g_largest.load(std::memory_order_relaxed);
        // A failed exchange reloads seen: with 64 stored, a request of 32 ends the loop and 100
        // replaces it.
        while (size > seen && !g_largest.compare_exchange_weak(seen, size)) {
        }
    }
    // malloc may return null for zero bytes, which would throw here.
    if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
    throw std::bad_alloc();
}

}  // namespace

void* operator new(size_t size) { return Allocate(size); }
void* operator new[](size_t size) { return Allocate(size); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, size_t) noexcept { std::free(block); }
void operator delete[](void* block, size_t) noexcept { std::free(block); }

namespace quorl::index::test {

AllocationProbe::AllocationProbe() {
    g_largest = 0;
    g_recording = true;
}

AllocationProbe::~AllocationProbe() { g_recording = false; }

size_t AllocationProbe::Largest() const { return g_largest.load(); }

}  // namespace quorl::index::test

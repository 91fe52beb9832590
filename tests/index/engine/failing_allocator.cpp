#include "tests/index/engine/failing_allocator.h"

#include <atomic>
#include <cstdlib>
#include <malloc.h>
#include <new>

namespace {

thread_local int64_t t_fail_countdown = -1;  // the counted allocation that fails: 0 the next one; -1 none
thread_local quorl::test::CountedAllocations t_counted;
thread_local bool t_failed = false;
thread_local bool t_noting = false;
thread_local size_t t_largest = 0;
std::atomic<bool> g_fail_aligned{false};

void Note(size_t size) {
    if (t_noting && size > t_largest) t_largest = size;
}

bool FailsNow(size_t size) {
    if (t_fail_countdown < 0 || size < t_counted.min_size) return false;
    if (t_fail_countdown == 0) {
        t_fail_countdown = -1;
        t_failed = true;
        return true;
    }
    --t_fail_countdown;
    return false;
}

}  // namespace

namespace quorl::test {

void FailAllocationAt(int64_t at, CountedAllocations counted) {
    t_counted = counted;
    t_failed = false;
    t_fail_countdown = at;
}

void StopFailingAllocations() { t_fail_countdown = -1; }

bool AllocationFailed() { return t_failed; }

void FailEveryAlignedAllocation(bool on) { g_fail_aligned = on; }

void StartNotingLargestAllocation() {
    t_largest = 0;
    t_noting = true;
}

void StopNotingLargestAllocation() { t_noting = false; }

size_t LargestAllocation() { return t_largest; }

}  // namespace quorl::test

// The replacement pairs allocate with malloc and _aligned_malloc and free with their partners; GCC,
// seeing only the inlined free, would take them for mismatches.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(size_t size) {
    Note(size);
    if (FailsNow(size)) throw std::bad_alloc();
    if (void* memory = std::malloc(size != 0 ? size : 1)) return memory;
    throw std::bad_alloc();
}

// A request that may fail (a sort's temporary buffer) has a way on without memory; it is not one
// of the failures injected here.
void* operator new(size_t size, const std::nothrow_t&) noexcept {
    Note(size);
    return std::malloc(size != 0 ? size : 1);
}

void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, size_t) noexcept { std::free(memory); }

void* operator new(size_t size, std::align_val_t alignment) {
    Note(size);
    if (g_fail_aligned.load() || (t_counted.aligned && FailsNow(size))) throw std::bad_alloc();
    if (void* memory = _aligned_malloc(size != 0 ? size : 1, static_cast<size_t>(alignment))) return memory;
    throw std::bad_alloc();
}

void operator delete(void* memory, std::align_val_t) noexcept { _aligned_free(memory); }
void operator delete(void* memory, size_t, std::align_val_t) noexcept { _aligned_free(memory); }
#pragma GCC diagnostic pop

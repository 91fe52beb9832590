#pragma once

// A replacement of the global operator new for the programs that test running out of memory or
// bound what they allocate: the thread that arms it has its Nth counted allocation throw
// std::bad_alloc, and a thread can note its largest allocation. A program gets it by linking
// failing_allocator.cpp, and must then define no allocator of its own.

#include <cstddef>
#include <cstdint>

namespace quorl::test {

struct CountedAllocations {
    size_t min_size = 0;   // smaller allocations are neither counted nor failed
    bool aligned = false;  // over-aligned allocations are counted too
};

// The counted allocation `at` (0 the next one) of this thread throws std::bad_alloc; clears
// AllocationFailed. Other threads are left alone.
void FailAllocationAt(int64_t at, CountedAllocations counted = {});
// This thread's allocations stop counting down; one already failed stays noted.
void StopFailingAllocations();
// Whether the armed countdown of this thread reached its allocation.
bool AllocationFailed();

// Every over-aligned allocation of any thread fails while this is on.
void FailEveryAlignedAllocation(bool on);

// Notes the largest allocation this thread asks for, nothrow ones included, until it stops.
void StartNotingLargestAllocation();
void StopNotingLargestAllocation();
size_t LargestAllocation();

}  // namespace quorl::test

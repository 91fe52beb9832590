#pragma once

// Records the largest single allocation made while a probe is alive. The test program replaces the
// global operator new for this, so only the codec's test program links it.

#include <cstddef>

namespace quorl::index::test {

class AllocationProbe {
public:
    AllocationProbe();
    ~AllocationProbe();
    AllocationProbe(const AllocationProbe&) = delete;
    AllocationProbe& operator=(const AllocationProbe&) = delete;

    // The largest request in bytes since the probe began; 0 when nothing was allocated.
    size_t Largest() const;
};

}  // namespace quorl::index::test

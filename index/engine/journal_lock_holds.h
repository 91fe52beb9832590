#pragma once

// How long the journal passes hold index_lock exclusive: a query that arrives meanwhile waits that
// long. Timing a hold costs two clock reads on the worker thread, so it is always kept; any thread
// may read the figures.

#include <atomic>
#include <cstdint>

namespace quorl::index {

struct JournalLockHolds {
    std::atomic<uint64_t> last_pass_us{0};  // the longest hold of the last pass
    std::atomic<uint64_t> longest_us{0};    // the longest hold of any pass since the engine was made

    // Notes the longest hold of a pass that has ended. Worker thread only.
    void Record(uint64_t pass_us) noexcept {
        last_pass_us.store(pass_us);
        if (pass_us > longest_us.load()) longest_us.store(pass_us);
    }
};

}  // namespace quorl::index

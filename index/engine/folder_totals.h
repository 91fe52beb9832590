#pragma once

// The recursive byte totals the engine keeps for the directories of its index, and the answers of
// a folder-totals request.

#include <cstddef>
#include <cstdint>
#include <unordered_map>

namespace quorl::index {

// A request names at most this many folders; a longer one is refused whole.
inline constexpr size_t kMaxFolderTotalsPaths = 128;
// After a failed build no new one starts for this long, so a broken index is not re-walked on
// every request.
inline constexpr uint64_t kFolderTotalsRetryMs = 30000;

struct FolderTotals {
    bool valid = false;
    uint64_t generation = 0;  // one more at every computation attempt and every publication
    std::unordered_map<int32_t, uint64_t> totals;  // directory id -> bytes of all files below it
    uint64_t retry_after = 0;  // tick before which no build starts; 0 = none pending
};

struct FolderTotal {
    bool known = false;
    uint64_t total = 0;
};

// A node as the update paths see it when they adjust the totals.
struct TotalsNodeInfo {
    int32_t parent = -1;
    uint64_t size = 0;
    bool directory = false;
    bool live = false;
};

}  // namespace quorl::index

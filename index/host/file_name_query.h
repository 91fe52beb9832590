#pragma once

// The decoded file-name query request that the index host passes on to the engine.

#include <cstdint>
#include <string>

namespace quorl::index {

inline constexpr size_t kMaxQueryTextUnits = 4096;
inline constexpr size_t kMaxQueryScopeUnits = 32768;
inline constexpr uint32_t kMaxQueryLimit = 100000;
inline constexpr uint32_t kMaxQuerySortKey = 3;

struct FileNameQuery {
    std::wstring text;   // at most 4096 units
    std::wstring scope;  // at most 32768 units; empty = everywhere
    bool foldersOnly = false;
    uint32_t offset = 0;
    uint32_t limit = 48;  // clamped by the host to 100000; 0 = only the number of matches
    bool ranked = true;
    uint32_t sortKey = 0;  // 0..3, unused when ranked; the engine orders by index for any other key
    bool descending = false;
    bool live = false;         // run again whenever the index changes
    uint64_t resultSetId = 0;  // the client's name for the results; 0 when it gave none
};

}  // namespace quorl::index

#pragma once

// What the index feed answers: a page of every indexed file, or of the changes since a sequence,
// with the generation that says whether the follower's cursor still means anything.

#include <cstdint>
#include <vector>

#include "index/engine/change_record.h"

namespace quorl::index {

enum class IndexFeedMode : uint32_t {
    Enumerate = 0,  // page through every indexed file; the cursor is a node id
    Changes = 1,    // journal records after the cursor, a sequence
};

inline constexpr uint64_t kIndexFeedPageRecords = 512;
inline constexpr uint64_t kIndexFeedIdWindow = 8192;

struct IndexFeedResult {
    uint64_t generation = 0;  // feed_generation at the time of the call
    uint64_t latest = 0;      // latest_sequence at the time of the call
    uint64_t next = 0;        // where the follower continues
    bool ready = false;       // the engine was ready and not rebuilding
    bool complete = false;
    bool reset = false;  // the follower must start over with `generation`
    std::vector<ChangeRecord> records;
};

}  // namespace quorl::index

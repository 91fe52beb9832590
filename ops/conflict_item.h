#pragma once

// The question a transfer asks when an item meets an existing target, as the windows show it and
// the elevated channel carries it.

#include <cstdint>
#include <string>

namespace quorl::ops {

// Conflict choices: the value of an answer and of a remembered choice.
enum ConflictChoice : uint32_t {
    kConflictCancel = 0,
    kConflictReplace = 1,
    kConflictSkip = 2,
    kConflictKeepBoth = 3,
};

struct ConflictItemInfo {
    // Taken from the manager's prompt counter; an answer carries it back.
    uint64_t promptId = 0;
    // The sequence number of the request that asks.
    uint64_t sequence = 0;
    std::wstring sourcePath;
    std::wstring targetPath;
    uint64_t sourceSize = 0;
    uint64_t targetSize = 0;
    // Last-write times as FILETIME values.
    uint64_t sourceWriteTime = 0;
    uint64_t targetWriteTime = 0;
    bool sourceIsFolder = false;
    bool targetIsFolder = false;
    // Items from this one to the end of the plan, this one included, that are not done, whose
    // target exists and that are not a plain folder meeting an existing folder.
    uint64_t conflictsAhead = 0;
};

}  // namespace quorl::ops

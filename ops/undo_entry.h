#pragma once

// One completed operation as the undo history keeps it.

#include <cstdint>
#include <string>
#include <vector>

namespace quorl::ops {

struct UndoEntry {
    // The request type of the completed operation.
    uint32_t type = 0;
    // The request's sources: for a delete only the paths really deleted, for a batch rename only
    // the renamed items.
    std::vector<std::wstring> sources;
    // The paths the operation produced, when its recorder was given them.
    std::vector<std::wstring> results;
    std::wstring destination;
    std::wstring name;
    bool undoable = true;
    // 0, or the group id of the user action the entry belongs to.
    uint64_t groupId = 0;
    std::wstring groupLabel;
};

}  // namespace quorl::ops

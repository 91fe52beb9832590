#pragma once

#include <cstdint>
#include <string>

namespace quorl::fs {

// One change in a watched folder, as the system's FILE_NOTIFY_INFORMATION record reported it.
struct DirNotifyEvent {
    // The system's file-action number: 1 added, 2 removed, 3 modified, 4 renamed (old name),
    // 5 renamed (new name).
    uint32_t action = 0;
    // Relative to the watched folder; a recursive watch reports names below it with '\'.
    std::wstring name;
    // Action 5 only: the name of the preceding action-4 record, empty when none was seen.
    std::wstring old_name;
};

}  // namespace quorl::fs

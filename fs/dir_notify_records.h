#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "fs/dir_notify_event.h"

namespace quorl::fs {

// Turns the FILE_NOTIFY_INFORMATION records of one completed change read into events, in the order
// the system reported them. `held_old_name` carries the name of an action-4 record that is still
// waiting for its action-5 partner; it lives across reads because the system may split a rename
// over two of them. A non-recursive watch reports renames only as action 5 with the old name.
std::vector<DirNotifyEvent> ParseNotifyRecords(const void* data, size_t bytes, bool recursive,
                                               std::wstring& held_old_name);

}  // namespace quorl::fs

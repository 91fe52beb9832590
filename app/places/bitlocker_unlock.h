#pragma once

// The answer of a BitLocker unlock prompt: its wait thread posts this record to the host window
// (or to the window that asked) with quorl::AppMessage::DriveUnlockDone as an owned payload
// (common/owned_payload.h), and the handler that takes it owns it.

#include <string>

namespace quorl {

struct BitLockerUnlockResult {
    // The drive root: letter, colon and backslash ("D:\").
    std::wstring drive_root;
    // The drive can be read now; false when the prompt was closed without unlocking.
    bool unlocked = false;
};

}  // namespace quorl

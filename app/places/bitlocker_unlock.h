#pragma once

// Unlocking a BitLocker drive: the system's own unlock prompt is brought up for the drive and a
// thread of its own waits until the drive can be read, the prompt is closed without unlocking, or
// 30 minutes pass. The program never sees the password or recovery key. The answer goes to a
// window as a BitLockerUnlockResult with quorl::AppMessage::DriveUnlockDone as an owned payload
// (common/owned_payload.h), and the handler that takes it owns it. One wait runs per drive, so
// that repeated attempts on a locked drive open one prompt.

#include <windows.h>

#include <cstdint>
#include <string>

#include "common/unique_handle.h"

namespace quorl {

struct BitLockerUnlockResult {
    // The drive root: letter, colon and backslash ("D:\").
    std::wstring drive_root;
    // The drive can be read now; false when the prompt was closed without unlocking.
    bool unlocked = false;
};

// The error of reading a volume that BitLocker keeps locked (FVE_E_LOCKED_VOLUME).
inline constexpr DWORD kLockedVolumeError = 0x80310000;

// The system calls of an unlock wait, replaceable so that a prompt that unlocks, one that is
// closed, and a drive that fails otherwise can be produced where no BitLocker drive exists.
struct BitLockerUnlockCalls {
    // Brings up the unlock prompt for the drive root, owned by `owner` (may be null): the shell's
    // "unlock-bde" verb, else the system's bdeunlock.exe. True when it started; `process` receives
    // the prompt's process when the system gives one.
    bool (*launch)(HWND owner, const std::wstring& drive_root, common::UniqueKernelHandle& process) = nullptr;
    // An unlock prompt ("bdeunlock.exe") is open.
    bool (*prompt_open)() = nullptr;
    // 0 when the drive root can be read, else the error of reading it (kLockedVolumeError while
    // it is locked). Never raises a system dialog for an empty drive.
    DWORD (*read_drive)(const std::wstring& drive_root) = nullptr;
    // The clock of the wait in milliseconds and its pause between two looks at the drive; null
    // takes the system's tick count and Sleep.
    uint64_t (*now_ms)() = nullptr;
    void (*pause_ms)(DWORD milliseconds) = nullptr;
};

BitLockerUnlockCalls SystemBitLockerUnlockCalls();
// Installs calls for the whole process and returns the ones they replaced; waits already running
// keep theirs.
BitLockerUnlockCalls ReplaceBitLockerUnlockCalls(const BitLockerUnlockCalls& calls);

// Starts the unlock of the drive that holds the path ("d:\x" and "\\?\D:\x" give "D:\"). An
// already open prompt is waited for rather than opened again. The result is posted to `notify`
// with `message` when the wait ends. False, and nothing starts, for a path on no drive letter
// (network paths among them), without a window to report to, while a wait for the same drive runs,
// or when no thread can start.
bool StartBitLockerUnlock(HWND owner, HWND notify, UINT message, const std::wstring& path);

}  // namespace quorl

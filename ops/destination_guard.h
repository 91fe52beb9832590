#pragma once

// Keeps a transfer from writing through a link planted in its destination. Each folder that a
// transfer writes into is opened as itself (never through a link it may be), checked to be a plain
// folder, and held open without delete sharing until the transfer ends, so that it cannot be
// swapped for a link between the check and the writes. The elevated helper's engine uses it: there
// a link made by the user would carry administrator writes to a place the user chose.

#include <windows.h>

#include <string>
#include <unordered_map>

#include "common/unique_handle.h"

namespace quorl::ops {

// ERROR_STOPPED_ON_SYMLINK, which not every SDK's headers name.
inline constexpr DWORD kStoppedOnLinkError = 681;

// True for what a plain folder's handle reports: a directory that is no reparse point.
bool IsPlainFolderInformation(const BY_HANDLE_FILE_INFORMATION& information);

class DestinationGuard {
public:
    DestinationGuard() = default;
    DestinationGuard(const DestinationGuard&) = delete;
    DestinationGuard& operator=(const DestinationGuard&) = delete;

    // 0 when the folder is a plain folder, now held; otherwise the Win32 error that refuses it
    // (kStoppedOnLinkError for a link or junction, ERROR_DIRECTORY for a file, the open's error).
    DWORD Enter(const std::wstring& folder);

    size_t HeldCount() const { return held_.size(); }

private:
    // Keyed by the folder's path lower-cased, so one folder is opened once per transfer.
    std::unordered_map<std::wstring, common::UniqueFile> held_;
};

}  // namespace quorl::ops

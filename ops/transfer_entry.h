#pragma once

// One item of a transfer's plan: a file, a folder or a link, with where it goes and what the
// source looked like when the plan was made.

#include <windows.h>

#include <cstdint>
#include <string>

namespace quorl::ops {

struct TransferEntry {
    std::wstring source;
    // May be rewritten by a keep-both answer.
    std::wstring target;
    bool isFolder = false;
    bool isReparsePoint = false;
    // Top-level items only: the target existed when the plan was made.
    bool targetExisted = false;
    // The folder's target has been made sure to exist.
    bool folderHandled = false;
    // Already moved by a rename while planning; the run only counts it.
    bool done = false;
    // 0 for folders; replaced by the total the copy reports.
    uint64_t size = 0;
    uint32_t attributes = FILE_ATTRIBUTE_NORMAL;
    FILETIME creationTime{};
    FILETIME lastAccessTime{};
    FILETIME lastWriteTime{};
};

}  // namespace quorl::ops

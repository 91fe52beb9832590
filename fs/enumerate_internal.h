#pragma once

// The seams of the folder and share listings: the pieces that decide, decode and wait, split from
// the system calls around them so that each can be driven with hand-built input.

#include <windows.h>
#include <lm.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fs/dir_entry.h"

namespace quorl::fs::internal {

// The size of one native query batch, and the largest byte count a batch may report.
constexpr size_t kNtBatchBytes = 65536;

// FILE_ATTRIBUTE_RECALL_ON_DATA_ACCESS, which the mingw headers lack: the data lives in the cloud.
constexpr uint32_t kAttributeRecallOnDataAccess = 0x00400000;

// A native folder lister with the signature of ListDirectoryNt.
using NativeLister = void (*)(const std::wstring& extended_path, std::vector<DirEntry>& out,
                              const std::atomic<bool>* cancel);

// ListDirectoryInto with the native lister it tries first; ListDirectoryInto passes ListDirectoryNt.
void ListDirectoryIntoUsing(const std::wstring& path, std::vector<DirEntry>& out, const std::atomic<bool>* cancel,
                            NativeLister native);

// The server of an extended path that names a bare server ("\\?\UNC\srv\" gives "srv"); empty for
// every other path.
std::wstring BareServerName(const std::wstring& extended_path);

// The NT object path of an extended path: "\\?\" becomes "\??\", one trailing backslash goes.
std::wstring NativeDirectoryPath(const std::wstring& extended_path);

// Decodes one batch of FileFullDirectoryInformation records and appends their rows, "." and ".."
// left out. Throws "Invalid NT directory buffer size" or "Invalid NT directory record".
void AppendNtDirectoryBatch(const uint8_t* data, size_t bytes, std::vector<DirEntry>& out);

// Waits for an asynchronous query on `file` that signals `event`, looking at the token every
// 25 ms; when the token is set, cancels the file's pending I/O and waits for it to complete.
void WaitForPendingQuery(HANDLE file, HANDLE event, const std::atomic<bool>* cancel);

// Sets the attribute-derived fields of a row; `reparse_field` is the reparse tag slot of the record.
inline void ApplyAttributes(DirEntry& row, uint32_t attributes, uint32_t reparse_field) {
    row.attributes = attributes;
    row.is_directory = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    row.is_reparse_point = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    row.reparse_tag = row.is_reparse_point ? reparse_field : 0;
    row.recall_on_access = (attributes & kAttributeRecallOnDataAccess) != 0;
}

// Appends the rows of the visible disk shares among `count` level-1 share records of `server`.
void AppendShareRows(const std::wstring& server, const SHARE_INFO_1* shares, DWORD count, std::vector<DirEntry>& out);

}  // namespace quorl::fs::internal

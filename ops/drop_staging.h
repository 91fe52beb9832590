#pragma once

// The staging folder of dropped temporary items. Items dropped as a copy from the user's temporary
// folder are mirrored (hard links, or copies) into a tree of the program's own under
// %TEMP%\QuorlDrop before the copy is queued, so that the copy no longer depends on the temporary
// files staying where they are. Every tree's name begins with the id of the process that made it,
// so trees left by processes that no longer run can be told apart and removed.

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/path_text.h"

namespace quorl {

struct StagingResult {
    bool staged = false;  // at least one item was staged (false on failure)
    uint32_t error = 0;   // Win32 error code, 0 on success
    std::wstring path;    // on failure the item (or, inside a folder, the entry) that could not be staged
};

// The two functions that list a folder; the program passes the system's, tests their own.
struct DirectoryEnumerator {
    using FindFirst = HANDLE(WINAPI*)(LPCWSTR, FINDEX_INFO_LEVELS, LPVOID, FINDEX_SEARCH_OPS, LPVOID, DWORD);
    using FindNext = BOOL(WINAPI*)(HANDLE, LPWIN32_FIND_DATAW);
    FindFirst find_first = nullptr;
    FindNext find_next = nullptr;
};

// FindFirstFileExW and FindNextFileW.
DirectoryEnumerator SystemDirectoryEnumerator();

// The long form of the temporary folder followed by "\QuorlDrop"; empty when the temporary folder
// cannot be read or is longer than 260 characters.
std::wstring DropStagingRoot();

// The long form of GetTempPathW; empty when it fails or answers more than 260 characters.
std::wstring LongTempPath();

// Stages every item that lies inside `temp_root` but not inside (or at) `staging_root` into a new
// tree under the staging root; `out_items` receives the list with those items replaced by their
// staged paths, in the same order (on failure, the items unchanged). A failure removes the tree made
// by the call.
StagingResult StageDraggedItems(const std::vector<std::wstring>& items, const std::wstring& temp_root,
                                const std::wstring& staging_root, std::vector<std::wstring>& out_items);
StagingResult StageDraggedItems(const std::vector<std::wstring>& items, const std::wstring& temp_root,
                                const std::wstring& staging_root, std::vector<std::wstring>& out_items,
                                const DirectoryEnumerator& enumerator);

// Opens a process for the query of its exit code: the program passes OpenProcess, tests their own.
using ProcessOpener = HANDLE(WINAPI*)(DWORD access, BOOL inherit, DWORD pid);

// Removes the trees of processes that no longer run; with `include_own` the calling process's too.
void CleanDropStaging(const std::wstring& staging_root, bool include_own);
void CleanDropStaging(const std::wstring& staging_root, bool include_own, ProcessOpener open_process);

// Whether the path lies strictly inside the folder and, when an excluded folder is given, neither
// strictly inside it nor at it: with the temporary folder and the staging root, whether a dropped
// item is one that a drop stages.
bool IsInsideFolderExcept(const std::wstring& path, const std::wstring& folder, const std::wstring& excluded);

// Whether the path lies strictly inside the folder, comparing long forms and ignoring case.
bool IsStrictlyInside(const std::wstring& path, const std::wstring& folder);

// The comparison form of a path with 8.3 names resolved to long ones where the path has a '~'.
std::wstring LongFormOfPath(const std::wstring& path);

// The "\\?\" form of a path for file-system calls ("\\?\UNC\" for network paths).
std::wstring ToLongDropPath(const std::wstring& path);

// Mirrors one item: a file as a hard link (a copy when it is read-only or cannot be linked), a folder
// rebuilt entry by entry. A junction or folder link is refused with ERROR_NOT_SUPPORTED. On failure
// `failing_path` names the item or entry that could not be staged.
uint32_t StageItemTree(const std::wstring& source, const std::wstring& target, std::wstring& failing_path,
                       const DirectoryEnumerator& enumerator);

// Removes a staged item and everything in it; a junction is removed as a link, its target untouched.
// Errors are ignored.
void RemoveStagedTree(const std::wstring& path);

// Calls `callback` with the find data of every entry of the folder except "." and ".."; a false
// answer stops the listing with ERROR_CANCELLED. 0 when the listing ended normally (an empty
// folder included), else the listing's error.
uint32_t ForEachDirectoryChild(const std::wstring& folder, const std::function<bool(const WIN32_FIND_DATAW&)>& callback,
                               const DirectoryEnumerator& enumerator);

}  // namespace quorl

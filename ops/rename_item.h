#pragma once

// Renaming one item in its folder, and renaming many at once so that names may pass between them.

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace quorl::ops {

// The folder of a path (defined with the shell-open queue): a file in a drive root gives the root
// with its backslash, a path below a share gives the share path.
std::wstring ParentFolderPath(const std::wstring& path);

// Renames the item to the new leaf name in its own folder, never over another item; a change of
// letter case alone is allowed. A name that ValidateLeafName refuses makes no file-system call.
// 0 renamed, 1 not renamed; the message and the Win32 error (0 when the file system was not asked
// or the name was taken) say why.
int RenameItem(const std::wstring& source, const std::wstring& newName, std::wstring* message, DWORD* error);

// One item of a batch rename.
struct BatchRenameItem {
    std::wstring source;
    std::wstring newName;
};

struct BatchRenameOutcome {
    // Of each renamed item: its source, its new name and its new path, in batch order.
    std::vector<std::wstring> renamedSources;
    std::vector<std::wstring> newNames;
    std::vector<std::wstring> newPaths;
    // The last failure's text; empty when every item was renamed or the batch was cancelled.
    std::wstring error;
    bool cancelled = false;
    // Items left under their side name because their own name was taken meanwhile.
    std::vector<std::wstring> stranded;
};

// Renames the items in two passes: first each to a side name of its own beside it
// ("<name>.quorl-rename-<pid>-<tag>-<index>"), then each side name to its new name, so that
// names may pass between items of the batch (a and b swap). An item that fails either pass, or
// that a cancel reaches, goes back to its old name. `progress` is told before each item of the
// second pass with its index; `cancelled` is asked before each step.
BatchRenameOutcome RenameBatch(const std::vector<BatchRenameItem>& items, uint64_t tag,
                               const std::function<bool()>& cancelled,
                               const std::function<void(size_t index)>& progress);

}  // namespace quorl::ops

#pragma once

// Deletes items in the process that runs the operation: to the Recycle Bin, item by item through
// RecycleItem, or permanently through the shell's file-operation engine (or our own walk where
// that engine is missing). The authorized delete driver calls it with one item at a time on the
// operations worker; the elevated helper calls it with all the items of a request.

#include <windows.h>

#include <atomic>
#include <string>
#include <vector>

#include "ops/delete_progress.h"
#include "ops/shell_transfer_result.h"

namespace quorl::ops {

// The one text of a refused Recycle Bin delete; it has no Chinese form.
inline constexpr wchar_t kRecycleUnsafeLocationText[] =
    L"This location cannot be safely sent to the Recycle Bin. The item was not deleted.";

// Deletes the paths in order and stops at the first failure or cancel. `completed` lists the paths
// confirmed gone, in order. A delete to the Recycle Bin never becomes a permanent one. The calling
// thread must have initialised COM.
ShellTransferResult DeleteWithFileOperation(const std::vector<std::wstring>& paths, bool permanent, HWND owner,
                                            const std::atomic<bool>* cancel, DeleteProgress progress);

}  // namespace quorl::ops

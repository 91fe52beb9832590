#pragma once

// One item into the Recycle Bin, in this process: through the transfer source of its parent
// folder with our progress sink, or, where the shell offers no such source, through the shell's
// older file operation with the checks of platform/shell_recycle_fallback.h.

#include <windows.h>

#include <atomic>
#include <string>

#include "ops/delete_progress.h"
#include "ops/shell_transfer_result.h"

namespace quorl::ops {

// S_OK once the item is in the Recycle Bin and its path is gone; the path is then appended to
// result.completed. result.changed is set when something on disk may have changed. A failure is
// returned as it came, or E_FAIL (or the sink's failure) when the shell claimed success but the
// item is still there. The calling thread must have initialised COM.
HRESULT RecycleItem(const std::wstring& path, const std::atomic<bool>* cancel, ShellTransferResult& result,
                    const DeleteProgress& progress);

}  // namespace quorl::ops

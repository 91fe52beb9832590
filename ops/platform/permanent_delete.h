#pragma once

// One item deleted for good: through the shell's file-operation engine with our progress sink, or,
// where that engine is not implemented (E_NOTIMPL, or its class is not registered), through the
// walk of permanent_delete_walk.h, which fills the result the same way.

#include <windows.h>

#include <atomic>
#include <string>

#include "ops/delete_progress.h"
#include "ops/shell_transfer_result.h"

namespace quorl::ops {

struct PermanentDeleteReport {
    // The engine said that some operation was aborted.
    bool aborted = false;
    // The item itself was reported: as deleted, or (a folder) as left for its contents first.
    bool top_reported = false;
};

// Deletes one path; failures go to result.hr, deletions set result.changed and the sink or the
// walk may already list the path in result.completed. The caller checks afterwards that the path
// is gone.
PermanentDeleteReport DeletePermanently(const std::wstring& path, HWND owner, const std::atomic<bool>* cancel,
                                        const DeleteProgress& progress, ShellTransferResult& result);

}  // namespace quorl::ops

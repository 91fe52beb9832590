#pragma once

// A permanent delete of our own, for systems whose shell engine offers none (Wine answers every
// IFileOperation method with E_NOTIMPL). It deletes a tree post-order, never follows a link (a
// reparse point is deleted as itself, never what it points to), clears read-only attributes,
// reports each item before it goes and checks the cancel flag between items. It fills the result
// the way the shell engine's progress sink would.

#include <atomic>
#include <string>

#include "ops/delete_progress.h"
#include "ops/shell_transfer_result.h"

namespace quorl::ops {

// Deletes the item at `path` and, for a folder, everything inside it. The first failure goes to
// result.hr (unless it holds one already) and ends the walk; a cancel ends it with
// HRESULT_FROM_WIN32(ERROR_CANCELLED). `changed` is set once anything was deleted. True when the
// item itself was deleted.
bool DeleteTreeWithoutShell(const std::wstring& path, const std::atomic<bool>* cancel, const DeleteProgress& progress,
                            ShellTransferResult& result);

}  // namespace quorl::ops

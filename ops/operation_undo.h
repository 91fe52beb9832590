#pragma once

// Undoing the last file operation of an operation manager.

namespace quorl::ops {
class OpsManager;
}  // namespace quorl::ops

namespace quorl {

// Whether the operation manager holds an operation that can be undone.
bool CanUndo(const ops::OpsManager& ops);

// Undoes the manager's newest step by queuing the requests that reverse it.
void UndoLast(ops::OpsManager& ops);

}  // namespace quorl

#pragma once

// Undoing the window's last file operation.

namespace quorl {

class AppState;

// Whether the operation manager holds an operation that can be undone.
bool CanUndo(const AppState& state);

// Undoes the last operation.
void UndoLast(AppState& state);

}  // namespace quorl

#include "ops/operation_undo.h"

#include "app/window/app_state.h"

namespace quorl {

// The operation manager keeps no undo history yet.
bool CanUndo(const AppState&) { return false; }

void UndoLast(AppState&) {}

}  // namespace quorl

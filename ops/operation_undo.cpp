#include "ops/operation_undo.h"

namespace quorl {

// The operation manager keeps no undo history yet.
bool CanUndo(const ops::OpsManager&) { return false; }

void UndoLast(ops::OpsManager&) {}

}  // namespace quorl

/*
 * Forwards both calls to the manager, which holds the undo history.
 */
#include "ops/operation_undo.h"

#include "ops/ops_manager.h"

namespace quorl {

bool CanUndo(const ops::OpsManager& ops) { return ops.CanUndo(); }

void UndoLast(ops::OpsManager& ops) { ops.UndoLast(); }

}  // namespace quorl

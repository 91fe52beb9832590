/*
 * Resets the deferred row to -1 together with its toggle flag.
 */
#include "app/drag_out.h"

#include "app/app_state.h"

namespace quorl {

void StartDragOut(AppState& state) {
    state.pointer.row.deferredRow = -1;
    state.pointer.row.deferredToggle = false;
}

}  // namespace quorl

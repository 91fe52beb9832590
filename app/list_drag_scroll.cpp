#include "app/list_drag_scroll.h"

namespace quorl {

void AutoScrollStep(AppState& /*state*/, HWND window) {
    // Rows cannot be dragged yet, so no drag is ever active: a timer left over from one would
    // only wake the window for nothing.
    KillTimer(window, kListDragScrollTimerId);
}

}  // namespace quorl

#include "app/input/list_drag_scroll.h"

#include "app/window/app_state.h"
#include "app/input/marquee.h"

namespace quorl {

void AutoScrollStep(AppState& state, HWND window) {
    const EmptyPress& empty = state.pointer.empty;
    if (empty.marqueeActive && state.activePane != nullptr && GetKeyState(VK_LBUTTON) < 0) {
        // The frame tick scrolls; the timer only keeps the frames coming.
        if (state.framePump.Running()) {
            state.framePump.Wake();
        } else {
            InvalidateRect(window, nullptr, FALSE);
        }
        return;
    }
    StopMarqueeTimer(state);
    // A timer that outlived its marquee is killed as well.
    KillTimer(window, kListDragScrollTimerId);
}

}  // namespace quorl

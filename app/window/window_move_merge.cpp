/*
 * Turns the system's title-bar move messages into a possible merge of the moved window into
 * another. HandleWindowDragMessage drives it: entering the move fills the process-wide
 * TabDragState, each WM_MOVING passes the pointer to UpdateDrag, and leaving it takes the drop
 * target out of that state and clears the drag. The merge itself runs later, from a posted
 * message, and picks up the placement saved at the start.
 */
#include "app/window/window_move_merge.h"

#include <windowsx.h>

#include <utility>

#include "app/window/app_messages.h"
#include "app/window/app_state.h"
#include "app/panes/window_ops/drag_hint.h"
#include "app/panes/window_ops/tab_drag.h"
#include "app/panes/window_ops/tab_drag_state.h"
#include "app/panes/window_ops/tab_drop_target.h"
#include "app/panes/window_ops/tab_moves.h"
#include "app/window/window_merge.h"

namespace quorl {

void BeginWindowMove(AppState& state) {
    TabDragState& drag = ProcessTabDrag();
    if (drag.dragged_window != nullptr || state.hwnd == nullptr || LayoutTabCount(state) == 0) return;
    drag.dragged_window = state.hwnd;
    drag.dragged_state = &state;
    drag.window_move_active = true;
    drag.drop_target = TabDropTarget{};
    drag.move_start_placement = WINDOWPLACEMENT{};
    // The length doubles as a validity mark: 0 after a failed query makes MergeDroppedWindow use
    // the window's current placement instead.
    drag.move_start_placement.length = sizeof(WINDOWPLACEMENT);
    if (!GetWindowPlacement(state.hwnd, &drag.move_start_placement)) drag.move_start_placement.length = 0;
    drag.escape_pressed = false;
    InstallEscapeHook();
}

void EndWindowMove(AppState& state) {
    TabDragState& drag = ProcessTabDrag();
    // Only the window that began the move may end it, so an exit message of a window whose begin
    // was refused leaves a running drag alone.
    if (!drag.window_move_active || state.hwnd == nullptr || state.hwnd != drag.dragged_window) return;
    drag.window_move_active = false;
    CancelDwell();
    drag.dragged_window = nullptr;
    drag.dragged_state = nullptr;
    drag.source_window = nullptr;
    RemoveEscapeHook();
    // The target is copied before SetDropTarget resets it; Esc replaces it with an empty one,
    // whose null window posts nothing.
    const TabDropTarget target = drag.escape_pressed ? TabDropTarget{} : drag.drop_target;
    SetDropTarget(TabDropTarget{});
    ClearDragHint();
    SetWindowAlpha(state.hwnd, 255);
    if (target.window != nullptr) {
        // Posted rather than called, because a merge destroys this window and the system's move
        // loop is still inside its exit message.
        PostMessageW(state.hwnd, AppMessage::WindowDragDrop, reinterpret_cast<WPARAM>(target.window),
                     static_cast<LPARAM>(target.index));
    }
}

bool MergeDroppedWindow(AppState& state, HWND target_window, uint64_t index) {
    // The target may have closed or been hidden while the message waited in the queue, so handle
    // and registration are checked again here.
    if (target_window == nullptr || target_window == state.hwnd || !IsWindowVisible(target_window)) return false;
    AppState* target = FindWindowState(state, target_window);
    if (target == nullptr || target == &state || state.hwnd == nullptr) return false;
    // The placement is taken: it belongs to the one move that posted this merge.
    WINDOWPLACEMENT placement = std::exchange(ProcessTabDrag().move_start_placement, WINDOWPLACEMENT{});
    if (placement.length != sizeof(WINDOWPLACEMENT)) {
        // No move recorded where the window stood: it is taken from where it is.
        placement = WINDOWPLACEMENT{};
        placement.length = sizeof(placement);
        GetWindowPlacement(state.hwnd, &placement);
    }
    return MergeWindowInto(state, *target, static_cast<size_t>(index), placement);
}

bool HandleWindowDragMessage(AppState& state, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_ENTERSIZEMOVE:
            BeginWindowMove(state);
            return false;
        case WM_MOVING: {
            // The move loop sends this for the pointer move it has just taken from the queue.
            const DWORD at = GetMessagePos();
            UpdateDrag(state, POINT{GET_X_LPARAM(at), GET_Y_LPARAM(at)});
            return false;
        }
        case WM_EXITSIZEMOVE:
            EndWindowMove(state);
            return false;
        case AppMessage::TabDragDrop:
            RunTabDrag(state, reinterpret_cast<HWND>(wParam), static_cast<uint64_t>(lParam));
            return true;
        case AppMessage::WindowDragDrop:
            MergeDroppedWindow(state, reinterpret_cast<HWND>(wParam), static_cast<uint64_t>(lParam));
            return true;
        default:
            return false;
    }
}

}  // namespace quorl

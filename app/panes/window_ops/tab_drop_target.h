#pragma once

// Where a dragged window would be dropped: the program's window under the pointer (the first
// visible one below the dragged window in z-order), its tab strip with the insertion position, or,
// for a window that carries one tab, its panes area: the tab as a new tab, or its panes at an edge
// of a pane. A drop back into the tab's own source window waits until the pointer rests over it.
// Every window's drop marker follows the current target. UI thread only.

#include <windows.h>

#include <cstdint>

#include "app/panes/pane_layout.h"
#include "app/panes/window_ops/tab_drag_state.h"

namespace quorl {

class AppState;

// The panes area of the window for its present client size.
app::LayoutRect ClientPanesRect(AppState& state);

// The target at `screen_point` for the dragged window; panes are targets only with `allow_panes`.
// `now` is the tick count that the rest over the source window is measured with; without it the
// drag's clock gives it.
TabDropTarget FindDropTarget(AppState& dragged, POINT screen_point, bool allow_panes, uint64_t now);
TabDropTarget FindDropTarget(AppState& dragged, POINT screen_point, bool allow_panes);

// The clock of the moves of a drag, which the rest is measured with: the system's tick count,
// unless a test that drives a real move loop puts its own in (null puts the tick count back).
using DragClock = uint64_t (*)();
void SetDragClock(DragClock clock);

// The target over the panes of `target` at `client_point`, for a dragged window of one layout tab;
// no target outside the panes or without a tab on either side.
TabDropTarget FindPaneDropTarget(AppState& dragged, AppState& target, POINT client_point, float client_width);

// Makes `target` the drag's target: the window of the previous one loses its marker and preview,
// the new one's window shows them; both are repainted. Nothing when the target is the same. Only
// the program's registered windows carry markers; a handle of any other window is passed over.
void SetDropTarget(const TabDropTarget& target);

// Ends a rest that is pending: its timer on the dragged window is killed and the rest forgotten.
void CancelDwell();

// The rest's one-shot timer on the dragged window: checks the target again.
void CALLBACK DwellTimerProc(HWND window, UINT message, UINT_PTR id, DWORD time);

}  // namespace quorl

#pragma once

// Merging a window by moving it with its title bar: while the system moves the window, each move
// looks for another window's tab strip under the pointer (the moving window turns translucent over
// one); a release there merges every tab of the moving window into that strip at the insertion
// position, with an undo. Esc during the move cancels the merge, and a resize never merges, since it
// produces no moves. UI thread only.

#include <windows.h>

#include <cstdint>

namespace quorl {

class AppState;

// WM_ENTERSIZEMOVE: a title-bar move of the window begins, unless another drag runs or the window
// holds no tab.
void BeginWindowMove(AppState& state);

// WM_EXITSIZEMOVE: ends the window's title-bar move; with a strip target and no Esc the merge is
// posted to the window (AppMessage::WindowDragDrop).
void EndWindowMove(AppState& state);

// AppMessage::WindowDragDrop: merges the window into the visible program window `target_window` at
// insertion position `index`; the undo brings it back where it was when its move began. False when
// nothing merged.
bool MergeDroppedWindow(AppState& state, HWND target_window, uint64_t index);

// The window procedure's part for the drags between windows: WM_ENTERSIZEMOVE, WM_MOVING,
// WM_EXITSIZEMOVE, AppMessage::TabDragDrop and AppMessage::WindowDragDrop. True when the message is answered with 0 and the
// default procedure must not see it.
bool HandleWindowDragMessage(AppState& state, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace quorl

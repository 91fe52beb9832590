#pragma once

// The moving part of a drag between windows: the drag of a torn-off or one-tab window from its start
// to its drop, put-back or release; each move of the dragged window looks for the target under the
// pointer, shows it, and makes the dragged window see-through over it; Esc is watched by a keyboard
// hook of the UI thread, since the move loop keeps the keys from the window procedure.

#include <windows.h>

#include <cstdint>

namespace quorl {

class AppState;

// On WM_MOVING of the dragged window and from the rest timer: the target under the pointer becomes
// the drag's target. A window that carries one tab (and is not moved by its title bar) shows the
// hint card in the window under the pointer and turns invisible over the program's windows; a
// window moved by its title bar turns translucent over a strip that would take it. Other windows
// than the dragged one are ignored.
void UpdateDrag(AppState& state);
// The same with the pointer at `screen_point`: WM_MOVING passes the point of the move that caused
// it (the message position), which needs no question to the system.
void UpdateDrag(AppState& state, POINT screen_point);

// 255 makes the window opaque again (without the layered style); any other alpha makes it layered
// with that constant alpha, unless it already is.
void SetWindowAlpha(HWND window, BYTE alpha);

// The keyboard hook of the UI thread: an Esc going down marks the drag as escaped.
LRESULT CALLBACK EscapeHookProc(int code, WPARAM wParam, LPARAM lParam);

// Installs the hook for the calling (UI) thread when none is installed; removes it.
void InstallEscapeHook();
void RemoveEscapeHook();

// AppMessage::TabDragDrop: runs the drag of the window, which carries a tab torn off window
// `source` (at `index` there), or moves as a whole (`source` null). Nothing happens when the
// primary button is already up or another drag runs. The window follows the pointer until the
// release, while the window under the pointer shows where the drop would go. Then a window of one
// tab is dropped into the target (its strip, as a new tab or as panes at a pane's edge), and the
// emptied window is destroyed; after Esc a torn tab goes back where it came from (a torn pane into
// its former place, else the tab to its index); otherwise the window stays where it was released.
void RunTabDrag(AppState& state, HWND source, uint64_t index);

// Moves `window` with the pointer in the system's move loop until the button is released (Esc ends
// it early and puts the window back). A window torn from a source is started as the system menu's
// move by the caption, a window dragged as a whole by a press on its caption. Returns after the
// loop, which sends WM_ENTERSIZEMOVE, a WM_MOVING for each move and WM_EXITSIZEMOVE to the window.
void RunWindowMoveLoop(HWND window, bool torn_from_source, POINT screen_point);

}  // namespace quorl

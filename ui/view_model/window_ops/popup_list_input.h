#pragma once

// The keys and the mouse of a main window's open popup list, and what a choice in it does. Runs on
// the UI thread of the window.

#include <windows.h>

namespace quorl {

class AppState;

// Offered every mouse and keyboard message of the main window before its own handling while the
// popup list is open. True when the list took the message; the window procedure then returns 0.
// Messages that only close the list (deactivation, resizing, focus loss, cancel mode, a system key)
// are left to the window as well.
bool HandlePopupListKey(AppState& state, HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Closes the list and applies the chosen option's value. After the sort panel: the active pane is
// sorted by that column in the panel's direction, and a changed folder placement becomes the
// process-wide setting. After the group panel: the active pane is grouped by that mode.
void ApplyPopupListChoice(AppState& state, HWND window, int value);

// Records which panel the list now shows (the sort panel or the group panel; one answer for the
// process, as only the active window's list is open) and forgets the part of a wheel notch
// gathered so far. The panels call it as they open the list.
void MarkPopupPanelOpen(bool sort_panel);

}  // namespace quorl

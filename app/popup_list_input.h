#pragma once

// The keys and the mouse of a main window's open popup list, and what a choice in it does. Runs on
// the UI thread of the window.

#include <windows.h>

namespace quorl {

class AppState;

// Offered every message of the main window before its own handling while the popup list is open.
// True when the list took the message; the window procedure then returns 0. Messages that only
// close the list (deactivation, resizing, focus loss, cancel mode, a system key) are left to the
// window as well.
bool HandlePopupListKey(AppState& state, HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Closes the list and applies the chosen row's id: the sort column in the list's direction in sort
// mode, else the group mode.
void ApplyPopupListChoice(AppState& state, HWND window, int id);

// Forgets the part of a wheel notch gathered so far; a panel calls it when it opens the list.
void ResetPopupListWheelRemainder();

}  // namespace quorl

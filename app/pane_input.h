#pragma once

// Keyboard and mouse input of a main window's panes, as the window procedure hands it over. Each
// handler returns what the window procedure returns for the message. Of the keys only F6 (the next
// pane takes the focus) and Ctrl+W (the active tab closes) act yet; a mouse move keeps the hovered
// element up to date and leaving the window clears it. Every other key and mouse message goes to the
// default window procedure, and the type-ahead selection takes no character.

#include <windows.h>

#include "ui/hit_result.h"

namespace quorl {

class AppState;

// The element under a client point, hit-tested on a view model built for this question (one that
// starts no background request), so that what is hit is what the frame drew.
ui::HitResult HitTestClientPoint(AppState& state, int x, int y);

// The element under the pointer while it is over the window, else None: what a leave notice leaves
// hovered, since the pointer may have left one area of the window for the other.
ui::HitResult HitUnderCursor(AppState& state, HWND window);

// Makes `hit` the hovered element when it differs from the one kept, and repaints the window then;
// true when it changed.
bool UpdateHoveredElement(AppState& state, HWND window, const ui::HitResult& hit);

LRESULT HandleKeyDown(AppState& state, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT HandleLButtonDown(AppState& state, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT HandleLButtonUp(AppState& state, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT HandleLButtonDoubleClick(AppState& state, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT HandleRButtonDown(AppState& state, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT HandleRButtonUp(AppState& state, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT HandleMouseMove(AppState& state, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT HandleMouseWheel(AppState& state, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT HandleMouseLeave(AppState& state, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT HandleCaptureChanged(AppState& state, HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// True when the active pane's type-ahead selection took the character (WM_CHAR).
bool HandleTypeAhead(AppState& state, wchar_t character);

}  // namespace quorl

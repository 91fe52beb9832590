#pragma once

// Keyboard and mouse input of a main window's panes, as the window procedure hands it over. Each
// handler returns what the window procedure returns for the message. Of the keys only F6 (the next
// pane takes the focus) and Ctrl+W (the active tab closes) act yet; every other key and every mouse
// message goes to the default window procedure, and the type-ahead selection takes no character.

#include <windows.h>

namespace quorl {

class AppState;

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

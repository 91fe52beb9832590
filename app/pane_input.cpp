#include "app/pane_input.h"

#include "app/tab_commands.h"

namespace quorl {

namespace {

LRESULT Default(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(window, message, wParam, lParam);
}

bool KeyHeld(int key) { return (GetKeyState(key) & 0x8000) != 0; }

}  // namespace

LRESULT HandleKeyDown(AppState& state, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_KEYDOWN) {
        if (wParam == VK_F6) {
            FocusNextPane(state);
            return 0;
        }
        // Ctrl+Shift+W is another command; Alt does not matter.
        if (wParam == 'W' && KeyHeld(VK_CONTROL) && !KeyHeld(VK_SHIFT)) {
            CloseActiveTab(state);
            return 0;
        }
    }
    return Default(window, message, wParam, lParam);
}

LRESULT HandleLButtonDown(AppState&, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return Default(window, message, wParam, lParam);
}

LRESULT HandleLButtonUp(AppState&, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return Default(window, message, wParam, lParam);
}

LRESULT HandleLButtonDoubleClick(AppState&, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return Default(window, message, wParam, lParam);
}

LRESULT HandleRButtonDown(AppState&, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return Default(window, message, wParam, lParam);
}

LRESULT HandleRButtonUp(AppState&, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return Default(window, message, wParam, lParam);
}

LRESULT HandleMouseMove(AppState&, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return Default(window, message, wParam, lParam);
}

LRESULT HandleMouseWheel(AppState&, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return Default(window, message, wParam, lParam);
}

LRESULT HandleMouseLeave(AppState&, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return Default(window, message, wParam, lParam);
}

LRESULT HandleCaptureChanged(AppState&, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return Default(window, message, wParam, lParam);
}

bool HandleTypeAhead(AppState&, wchar_t) { return false; }

}  // namespace quorl

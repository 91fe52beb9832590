#include "app/pane_input.h"

namespace quorl {

namespace {

LRESULT Default(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

LRESULT HandleKeyDown(AppState&, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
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

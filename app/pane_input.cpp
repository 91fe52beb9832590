#include "app/pane_input.h"

#include <windowsx.h>

#include "app/app_state.h"
#include "app/tab_commands.h"
#include "ui/window_hit_test.h"
#include "ui/window_view_model_builder.h"

namespace quorl {

namespace {

LRESULT Default(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(window, message, wParam, lParam);
}

bool KeyHeld(int key) { return (GetKeyState(key) & 0x8000) != 0; }

bool SameHover(const HoverStore& hover, const ui::HitResult& hit) {
    return hover.element == hit.element && hover.index == hit.index && hover.sub_index == hit.sub_index &&
           hover.pane == hit.pane && hover.text == hit.text && hover.key == hit.key;
}

}  // namespace

ui::HitResult HitTestClientPoint(AppState& state, int x, int y) {
    RECT client{};
    float width = static_cast<float>(state.compositor.width);
    float height = static_cast<float>(state.compositor.height);
    if (state.hwnd != nullptr && GetClientRect(state.hwnd, &client)) {
        width = static_cast<float>(client.right - client.left);
        height = static_cast<float>(client.bottom - client.top);
    }
    const ui::WindowViewModel vm = BuildWindowViewModel(state, false);
    return ui::HitTestWindow(state.renderer, vm, D2D1_RECT_F{0.0f, 0.0f, width, height}, static_cast<float>(x),
                             static_cast<float>(y));
}

ui::HitResult HitUnderCursor(AppState& state, HWND window) {
    POINT point{};
    if (!GetCursorPos(&point) || WindowFromPoint(point) != window) return ui::HitResult{};
    ScreenToClient(window, &point);
    return HitTestClientPoint(state, point.x, point.y);
}

bool UpdateHoveredElement(AppState& state, HWND window, const ui::HitResult& hit) {
    if (SameHover(state.hover, hit)) return false;
    SetHoveredElement(state, hit);
    InvalidateRect(window, nullptr, FALSE);
    return true;
}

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

LRESULT HandleMouseMove(AppState& state, HWND window, UINT, WPARAM, LPARAM lParam) {
    UpdateHoveredElement(state, window, HitTestClientPoint(state, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)));
    // Leaving the client area must clear the hover, which only a leave notice tells.
    TRACKMOUSEEVENT track{};
    track.cbSize = sizeof(track);
    track.dwFlags = TME_LEAVE;
    track.hwndTrack = window;
    TrackMouseEvent(&track);
    return 0;
}

LRESULT HandleMouseWheel(AppState&, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return Default(window, message, wParam, lParam);
}

LRESULT HandleMouseLeave(AppState& state, HWND window, UINT, WPARAM, LPARAM) {
    UpdateHoveredElement(state, window, HitUnderCursor(state, window));
    return 0;
}

LRESULT HandleCaptureChanged(AppState&, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return Default(window, message, wParam, lParam);
}

bool HandleTypeAhead(AppState&, wchar_t) { return false; }

}  // namespace quorl

/*
 * Turns mouse moves into hover updates through the functions of pane_hover.cpp and hands button
 * and capture messages to the default window procedure. Press state under state.pointer is only
 * ever reset here, never armed. The row, list and type-ahead queries answer false for whatever
 * they are given.
 */
#include "app/pane_input.h"

#include <windowsx.h>

#include "app/app_state.h"
#include "app/pane_hover.h"

namespace quorl {

namespace {

LRESULT Default(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

// The row and both flags are ignored: a call for row 3 also just leaves deferredRow at -1.
void AppState::ClickRow(int32_t, bool, bool) { pointer.row.deferredRow = -1; }

// The tab pointers go together with the armed flag, so none of them outlives the press it came
// from. The row becomes -1 because 0 would be a valid index.
void ClearPressState(AppState& state) {
    SlowClick& slow = state.pointer.slowClick;
    slow.armed = false;
    slow.tabAtPress = nullptr;
    slow.rowTab = nullptr;
    slow.dueTick = 0;
    slow.pressTick = 0;
    slow.row = -1;
    slow.rowPath.clear();
    slow.listingStamp = 0;
}

bool PointInActiveList(const AppState&, int, int) { return false; }

bool HitsRowName(AppState&, const ui::WindowViewModel&, const ui::HitResult&, int, int) { return false; }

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
    // These macros keep the sign, which matters left of or above the client area: a low word of
    // 0xFFFB reads as -5, not 65531.
    const int x = GET_X_LPARAM(lParam);
    const int y = GET_Y_LPARAM(lParam);
    // Stored first, so last_point is already current when the hit test builds its view model.
    BeginPointerMove(state, window, x, y);
    HoverOnPointerMove(state, window, x, y);
    return 0;
}

LRESULT HandleCaptureChanged(AppState&, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return Default(window, message, wParam, lParam);
}

bool HandleTypeAhead(AppState&, wchar_t) { return false; }

}  // namespace quorl

/*
 * Keeps state.hover in step with the pointer. A mouse move stores its point, asks for a leave
 * notice and hit-tests that point, while a leave notice tests the cursor's present position
 * instead. Both routes end in UpdateHoveredElement, which compares the hit with the stored hover
 * and repaints only on a difference. Wheel messages go straight to the default window procedure.
 */
#include "app/pane_hover.h"

#include <windowsx.h>

#include "app/app_state.h"
#include "ui/window_hit_test.h"
#include "ui/window_view_model_builder.h"

namespace quorl {

namespace {

// A difference in text or key alone, with the same element and indexes, still counts as a new
// hover.
bool SameHover(const HoverStore& hover, const ui::HitResult& hit) {
    return hover.element == hit.element && hover.index == hit.index && hover.sub_index == hit.sub_index &&
           hover.pane == hit.pane && hover.text == hit.text && hover.key == hit.key;
}

}  // namespace

ui::HitResult HitTestClientPoint(AppState& state, int x, int y) {
    RECT client{};
    // The compositor's size serves when there is no window or its client rectangle cannot be read.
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
    // WindowFromPoint takes screen coordinates, so this test must come before the conversion
    // below. It also gives the empty result when a child window lies under the pointer, as the
    // handles then differ.
    if (!GetCursorPos(&point) || WindowFromPoint(point) != window) return ui::HitResult{};
    ScreenToClient(window, &point);
    return HitTestClientPoint(state, point.x, point.y);
}

bool UpdateHoveredElement(AppState& state, HWND window, const ui::HitResult& hit) {
    // Moves within one element end here, so they cause no repaint.
    if (SameHover(state.hover, hit)) return false;
    SetHoveredElement(state, hit);
    InvalidateRect(window, nullptr, FALSE);
    return true;
}

void BeginPointerMove(AppState& state, HWND, int x, int y) { state.hover.last_point = POINT{x, y}; }

void HoverOnPointerMove(AppState& state, HWND window, int x, int y) {
    // Leaving the client area must clear the hover, which only a leave notice tells.
    TRACKMOUSEEVENT track{};
    track.cbSize = sizeof(track);
    track.dwFlags = TME_LEAVE;
    track.hwndTrack = window;
    // The request is used up once its leave message is posted, so each move makes it again.
    TrackMouseEvent(&track);
    UpdateHoveredElement(state, window, HitTestClientPoint(state, x, y));
}

void StepScrollbarStrip(AppState&) {}

bool PointerAnimating(const AppState&) { return false; }

LRESULT HandleMouseWheel(AppState&, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(window, message, wParam, lParam);
}

LRESULT HandleMouseLeave(AppState& state, HWND window, UINT, WPARAM, LPARAM) {
    UpdateHoveredElement(state, window, HitUnderCursor(state, window));
    return 0;
}

}  // namespace quorl

#include "app/input/details_preview_input.h"

#include <windowsx.h>

#include "app/input/pane_hover.h"
#include "app/window/app_state.h"
#include "app/window/window_cursor.h"
#include "app/window/window_repaint.h"
#include "ui/view_model/hit_result.h"

namespace quorl {

namespace {

bool IsPreviewMouseMessage(UINT message) {
    return (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) || message == WM_CAPTURECHANGED;
}

// The cursor that the window's state asks for at the pointer: the hands over the picture and while
// panning, the class cursor otherwise.
void RefreshPreviewCursor(AppState& state, HWND window) {
    if (!HandleWindowSetCursor(state, window, MAKELPARAM(HTCLIENT, WM_MOUSEMOVE))) {
        SetCursor(LoadCursorW(nullptr, IDC_ARROW));
    }
}

// Whether the window's hit test finds the preview at the point. Points outside the details pane
// are answered from its rectangle alone, so that moves over the panes cost no second hit test.
bool OverDetailsPreview(AppState& state, HWND window, int x, int y) {
    RECT client{};
    GetClientRect(window, &client);
    const D2D1_RECT_F pane =
        state.renderer.DetailsPaneRect(static_cast<float>(client.right), static_cast<float>(client.bottom));
    const float px = static_cast<float>(x);
    const float py = static_cast<float>(y);
    if (!(px >= pane.left && px < pane.right && py >= pane.top && py < pane.bottom)) return false;
    return HitTestClientPoint(state, x, y).element == ui::ElementId::DetailsPreviewBox;
}

bool EndPreviewPress(AppState& state, HWND window) {
    state.detailsPreviewPress = false;
    state.renderer.previewPointer.EndPress();
    RefreshPreviewCursor(state, window);
    if (GetCapture() == window) ReleaseCapture();
    Repaint(state);
    return true;
}

}  // namespace

bool HandleDetailsPreviewMouse(AppState& state, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!IsPreviewMouseMessage(message)) return false;
    ui::DetailsPreviewPointer& pointer = state.renderer.previewPointer;
    const int x = GET_X_LPARAM(lParam);
    const int y = GET_Y_LPARAM(lParam);
    const bool paneShown = state.renderer.detailsPaneShown;

    if (!state.detailsPreviewPress) {
        if (message == WM_LBUTTONDOWN && paneShown) {
            if (!OverDetailsPreview(state, window, x, y)) return false;
            if (pointer.BeginPress(state.renderer.detailsPreviewShown, static_cast<float>(x), static_cast<float>(y))) {
                state.detailsPreviewPress = true;
                SetCapture(window);
                RefreshPreviewCursor(state, window);
            }
            return true;
        }
        if (message == WM_MOUSEMOVE && paneShown) {
            if (pointer.Hover(OverDetailsPreview(state, window, x, y))) Repaint(state);
        }
        return false;
    }

    // A press whose preview went away, or whose capture another window took, cannot go on.
    if (!pointer.pending && !pointer.dragging) return EndPreviewPress(state, window);
    if (message == WM_CAPTURECHANGED) {
        if (reinterpret_cast<HWND>(lParam) == window) return true;
        return EndPreviewPress(state, window);
    }
    if (message == WM_LBUTTONUP) {
        if (!pointer.dragging && pointer.pending) pointer.Click(static_cast<float>(x), static_cast<float>(y));
        return EndPreviewPress(state, window);
    }
    if (message == WM_MOUSEMOVE) {
        if ((wParam & MK_LBUTTON) == 0) return EndPreviewPress(state, window);
        pointer.document = state.renderer.PreviewShowsListing();
        pointer.Drag(static_cast<float>(x), static_cast<float>(y));
        RefreshPreviewCursor(state, window);
        Repaint(state);
        return true;
    }
    Repaint(state);
    return true;
}

// The details pane's preview neither zooms nor plays media yet, so a double click on it changes
// nothing.
void HandleDetailsPreviewDoubleClick(ui::MainRenderer&, int, int) {}

}  // namespace quorl

#include "ui/view_model/window_ops/popup_list_input.h"

#include <windowsx.h>

#include "app/window/app_state.h"
#include "app/commands/group_all_folders.h"
#include "app/panes/window_ops/pane_navigation.h"
#include "app/panes/window_ops/sort_group.h"

namespace quorl {
namespace {

// Which panel the list shows and the wheel units gathered over it toward the next full notch,
// shared by the windows of the process as the panels are.
bool g_sortPanelOpen = false;
int g_wheelRemainder = 0;

void Wake(AppState& state, HWND window) {
    if (state.framePump.Running()) state.framePump.Wake();
    InvalidateRect(window, nullptr, FALSE);
}

void CloseList(AppState& state, HWND window) {
    state.renderer.popupList.Close();
    Wake(state, window);
}

// The sort panel's choice. A changed placement is set before the pane sorts, so that the listing
// the sort asks for is already ordered by it; an order that stays the same lists the pane again
// for the new placement.
void ApplySortChoice(AppState& state, int column, int direction, int32_t folder_mode) {
    app::Tab* pane = state.activePane;
    if (pane == nullptr) return;
    const bool placement_changed = folder_mode != state.settings.folder_sort_mode;
    const bool order_unchanged = !pane->sort_unset && pane->sort_column == column && pane->sort_direction == direction;
    if (placement_changed) state.settingsController.SetFolderSortMode(state.settings, folder_mode);
    SetSortOrder(state, column, direction);
    if (placement_changed && order_unchanged && !pane->content_results) ReloadTabsShowing(state, pane->path, 0);
}

}  // namespace

void MarkPopupPanelOpen(bool sort_panel) {
    g_sortPanelOpen = sort_panel;
    g_wheelRemainder = 0;
}

void ApplyPopupListChoice(AppState& state, HWND window, int value) {
    ui::PopupList& list = state.renderer.popupList;
    list.Close();
    if (g_sortPanelOpen) {
        ApplySortChoice(state, value, list.direction != 0 ? 1 : 0, list.foldersMode);
    } else {
        SetGroupMode(state, value);
    }
    Wake(state, window);
}

bool HandlePopupListKey(AppState& state, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    ui::PopupList& list = state.renderer.popupList;
    if (!list.open) return false;
    const float x = static_cast<float>(GET_X_LPARAM(lParam));
    const float y = static_cast<float>(GET_Y_LPARAM(lParam));

    switch (message) {
        case WM_ACTIVATE:
            if (LOWORD(wParam) == WA_INACTIVE) CloseList(state, window);
            return false;
        case WM_SIZE:
        case WM_KILLFOCUS:
        case WM_CANCELMODE:
        case WM_SYSKEYDOWN:
            CloseList(state, window);
            return false;
        case WM_KEYDOWN:
            switch (wParam) {
                case VK_RETURN:
                case VK_SPACE:
                    ApplyPopupListChoice(state, window, list.ChosenId());
                    return true;
                case VK_ESCAPE:
                    list.Close();
                    break;
                case VK_END:
                    list.MoveTo(1000);
                    break;
                case VK_HOME:
                    list.MoveTo(0);
                    break;
                case VK_LEFT:
                    list.direction = 0;
                    break;
                case VK_RIGHT:
                    list.direction = 1;
                    break;
                case VK_UP:
                    list.MoveBy(-1);
                    break;
                case VK_DOWN:
                    list.MoveBy(1);
                    break;
                default:
                    break;
            }
            Wake(state, window);
            return true;
        case WM_MOUSEMOVE:
            if (list.dragging) {
                if ((wParam & MK_LBUTTON) == 0) {
                    // The release happened where the window could not see it: the wheel settles on
                    // the nearest row and nothing is chosen.
                    list.dragMoved = true;
                    list.PointerUp(y);
                    if (GetCapture() == window) ReleaseCapture();
                } else {
                    list.PointerMove(y);
                }
                Wake(state, window);
                return true;
            }
            if (list.UpdateFooterActionHover(x, y)) Wake(state, window);
            return list.Contains(x, y);
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            if (list.Contains(x, y)) {
                if (!g_sortPanelOpen && list.HitFooterAction(x, y)) {
                    // The list closes before the question is asked, so it is not left over the
                    // dialog; the grouping is the option under the centre.
                    const int mode = list.ChosenId();
                    CloseList(state, window);
                    ApplyGroupingToAllFolders(state, mode, true);
                } else if (list.PointerDown(x, y)) {
                    SetCapture(window);
                }
            } else {
                list.Close();
            }
            Wake(state, window);
            return true;
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN:
            CloseList(state, window);
            return true;
        case WM_LBUTTONUP:
            if (list.dragging) {
                if (GetCapture() == window) ReleaseCapture();
                const int id = list.PointerUp(y);
                if (id >= 0) {
                    ApplyPopupListChoice(state, window, id);
                } else {
                    Wake(state, window);
                }
                return true;
            }
            if (!list.Contains(x, y)) return false;
            Wake(state, window);
            return true;
        case WM_MOUSEWHEEL: {
            POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            ScreenToClient(window, &point);
            if (!list.Contains(static_cast<float>(point.x), static_cast<float>(point.y))) return true;
            g_wheelRemainder += GET_WHEEL_DELTA_WPARAM(wParam);
            while (g_wheelRemainder >= WHEEL_DELTA) {
                list.MoveBy(-1);
                g_wheelRemainder -= WHEEL_DELTA;
            }
            while (g_wheelRemainder <= -WHEEL_DELTA) {
                list.MoveBy(1);
                g_wheelRemainder += WHEEL_DELTA;
            }
            Wake(state, window);
            return true;
        }
        case WM_KEYUP:
        case WM_CHAR:
            return true;
        default:
            return false;
    }
}

}  // namespace quorl

/*
 * Keeps the window's hover record in step with what lies under the cursor. RefreshHoverFromCursor
 * decides whether a refresh may run, gets a client point through the supplied functions and
 * hit-tests it. ApplyHover compares that hit with state.hover, stores the differences and reports
 * them. A cursor that is elsewhere takes the same path with an empty hit, so leaving is handled
 * like any other change.
 */
#include "app/input/hover_refresh.h"

#include "app/window/app_state.h"
#include "ui/preview/window_ops/hover_card.h"
#include "app/input/pane_hover.h"

namespace quorl {

namespace {

bool IsRowElement(ui::ElementId element) {
    switch (element) {
        case ui::ElementId::Item:
        case ui::ElementId::ChangesPathChip:
        case ui::ElementId::ItemStar:
        case ui::ElementId::ItemFolderSize:
        case ui::ElementId::ItemOpenInNewTab:
        case ui::ElementId::ItemMore:
            return true;
        default:
            return false;
    }
}

// A press or drag owns the pointer until it ends; the hover it left stays until then.
bool PointerHeld(const AppState& state) {
    const PointerState& pointer = state.pointer;
    const PartPress& parts = pointer.parts;
    return pointer.empty.pressed || pointer.empty.marqueeActive || pointer.row.pressed || parts.tabDragging ||
           parts.scrollbarDrag || parts.sidebarScrollbarDrag || parts.columnResize || state.column_divider_drag ||
           state.column_thumb_drag || parts.paneSplitterDrag || parts.detailsSplitterDrag;
}

}  // namespace

const CursorServices& SystemCursorServices() {
    static const CursorServices services{&GetCursorPos, &WindowFromPoint, &ScreenToClient, &GetCapture};
    return services;
}

bool ApplyHover(AppState& state, const ui::HitResult& hit, POINT cursor) {
    HoverStore& hover = state.hover;
    // All differences are worked out before the first write, because the writes below replace the
    // values compared here.
    const bool element_changed = hover.element != hit.element || hover.index != hit.index ||
                                 hover.sub_index != hit.sub_index || hover.pane != hit.pane ||
                                 hover.text != hit.text || hover.key != hit.key;
    const int32_t row = IsRowElement(hit.element) ? hit.index : -1;
    // The pane counts as well: going from row 3 of one pane to row 3 of another restarts the row's
    // timing.
    const bool row_changed = row != hover.row || hit.pane != hover.row_pane;
    const int32_t breadcrumb = hit.element == ui::ElementId::BreadcrumbSegment ? hit.index : -1;
    const bool sidebar_bar = hit.element == ui::ElementId::Scrollbar && hit.sub_index == 2;
    const bool breadcrumb_changed = breadcrumb != hover.breadcrumb;
    const bool sidebar_bar_changed = sidebar_bar != hover.sidebar_bar;

    hover.last_point = cursor;
    if (element_changed) SetHoveredElement(state, hit);
    if (row_changed) {
        hover.row = row;
        hover.row_pane = hit.pane;
        // A row_since of 0 goes with no hovered row; moving between parts of one row leaves the
        // running time alone.
        if (row < 0) {
            hover.row_since = 0;
            hover.pending_tooltip.clear();
        } else {
            hover.row_since = GetTickCount64();
        }
        ResetHoverPreview(state);
    }
    hover.sidebar_bar = sidebar_bar;
    hover.breadcrumb = breadcrumb;
    ScheduleHoverCard(state, hit, cursor);
    return element_changed || row_changed || breadcrumb_changed || sidebar_bar_changed;
}

bool RefreshHoverFromCursor(AppState& state, const CursorServices& services) {
    const HWND window = state.hwnd;
    if (window == nullptr || state.launch.shot) return false;
    // A null getCapture only skips this check, while a null among the other three functions leads
    // to the empty hit below.
    if (services.getCapture != nullptr && services.getCapture() != nullptr) return false;
    if (PointerHeld(state)) return false;

    POINT point{};
    // The order matters: windowFromPoint needs screen coordinates, and screenToClient then
    // overwrites the point in place.
    if (services.getCursorPos != nullptr && services.getCursorPos(&point) && services.windowFromPoint != nullptr &&
        services.windowFromPoint(point) == window && services.screenToClient != nullptr &&
        services.screenToClient(window, &point)) {
        RECT client{};
        // The window also owns its frame, so the client area is checked too; at 800 pixels wide, x
        // may be 0 to 799.
        if (GetClientRect(window, &client) && point.x >= client.left && point.x < client.right &&
            point.y >= client.top && point.y < client.bottom) {
            // Without a compositor size the old hover is kept, not cleared.
            if (state.compositor.width <= 0 || state.compositor.height <= 0) return false;
            return ApplyHover(state, HitTestClientPoint(state, point.x, point.y), point);
        }
    }
    // The pointer is over another window or outside the client area: nothing of this window is
    // under it any more.
    return ApplyHover(state, ui::HitResult{}, state.hover.last_point);
}

}  // namespace quorl

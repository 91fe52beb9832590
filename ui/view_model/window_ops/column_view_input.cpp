/*
 * Turns presses, drags, wheel turns and the Left and Right keys over the column view into changes
 * of a pane's Tab: column widths, scroll offsets or a navigation. A press on a divider or on the
 * strip's thumb records its starting values in AppState and captures the mouse; later moves are
 * measured from that start until the drag ends. The renderer's geometry is in pixels, while the
 * widths and offsets kept in the Tab are in DIP, so values are divided by the UI scale before they
 * are stored. Strip scroll 0 is the end next to the list and grows toward the root.
 */
#include "ui/view_model/window_ops/column_view_input.h"

#include <windows.h>

#include <algorithm>

#include "app/window/app_state.h"
#include "ui/view_model/window_ops/column_view.h"
#include "app/panes/window_ops/pane_navigation.h"
#include "app/panes/window_tabs.h"
#include "app/window/window_repaint.h"
#include "ui/view_model/window_ops/active_pane_queries.h"
#include "ui/view_model/column_view_layout.h"

namespace quorl {

namespace {

// Finer wheels send deltas below this, which then count as fractions of a notch.
constexpr float kWheelNotch = 120.0f;
// One notch scrolls the strip by this many DIP, and a column by this many rows.
constexpr float kStripDipPerNotch = 96.0f;
constexpr float kColumnRowsPerNotch = 3.0f;
// The limits of a dragged width. A saved width of 0 lies outside them and stands for the default
// width.
constexpr float kSmallestColumnDip = 120.0f;
constexpr float kLargestColumnDip = 560.0f;

// A scale that is not above zero counts as 1, because the callers divide by it.
float UiScale(const AppState& state) { return state.renderer.scale > 0.0f ? state.renderer.scale : 1.0f; }

// With the capture, mouse moves keep coming while a drag leaves the window.
void Capture(const AppState& state) {
    if (state.hwnd != nullptr) SetCapture(state.hwnd);
}

// The pane view of pane `pane` by the rule of ColumnLayoutForPane; null for an index it rejects.
const ui::PaneView* PaneViewAt(const ui::WindowViewModel& view, int32_t pane) {
    if (pane >= 0 && static_cast<size_t>(pane) < view.panes.size()) return &view.panes[static_cast<size_t>(pane)].view;
    if (pane < 0 || (pane == 0 && view.panes.empty())) return &view.active_pane;
    return nullptr;
}

// Keeps the dragged divider the hovered element even when the pointer is no longer over it, as
// happens once the width has reached a limit.
void HoverDivider(AppState& state, int32_t column, int32_t pane) {
    state.hover.element = ui::ElementId::ColumnViewDivider;
    state.hover.index = -1;
    state.hover.sub_index = column;
    state.hover.pane = pane;
}

// Keeps the width at the press, to which DragColumnViewScroll adds the whole distance from the
// press. Clamping in one move therefore does not shift the next one.
void PressDivider(AppState& state, const ui::HitResult& hit, int x) {
    app::Tab* tab = PaneTabAt(state, hit.pane);
    if (tab == nullptr) return;
    state.column_divider_drag = true;
    state.column_drag_pane = hit.pane;
    state.column_drag_column = hit.sub_index;
    state.column_drag_start_x = x;
    state.column_drag_start_width =
        ui::ColumnWidthAt(tab->column_widths, ui::CountFromIndex(hit.sub_index, tab->column_state.ancestor_columns.size()));
    ui::HitResult hovered;
    hovered.element = ui::ElementId::ColumnViewDivider;
    hovered.sub_index = hit.sub_index;
    hovered.pane = hit.pane;
    SetHoveredElement(state, hovered);
    Capture(state);
}

void PressStrip(AppState& state, const ui::WindowViewModel& view, const ui::HitResult& hit, int x) {
    ui::ColumnViewLayout layout;
    if (!ColumnLayoutForPane(state, view, hit.pane, layout)) return;
    D2D1_RECT_F track{};
    D2D1_RECT_F thumb{};
    if (!state.renderer.ColumnStripScrollbar(layout, track, thumb)) return;
    const float s = UiScale(state);
    const float page = (layout.strip_rect.right - layout.strip_rect.left) / s;
    const float px = static_cast<float>(x);
    // Left of the thumb is toward the root, the positive direction. A page is the visible width of
    // the strip: 900 pixels at scale 1.5 scroll by 600 DIP.
    if (px < thumb.left) {
        ScrollColumnView(state, view, hit.pane, page);
        return;
    }
    if (px >= thumb.right) {
        ScrollColumnView(state, view, hit.pane, -page);
        return;
    }
    app::Tab* tab = PaneTabAt(state, hit.pane);
    if (tab == nullptr) return;
    // The thumb can move by the track's length less its own. A track of 400 pixels, a thumb of 100
    // and a max_scroll of 600 give a travel of 300 and a ratio of 2. Being pixels over pixels, the
    // ratio holds for DIP too. A thumb that fills the track gives 0 instead of a division by zero.
    const float travel = (track.right - track.left) - (thumb.right - thumb.left);
    state.column_thumb_drag = true;
    state.column_drag_pane = hit.pane;
    state.column_drag_start_x = x;
    state.column_thumb_start_scroll = tab->column_state.column_scroll;
    state.column_thumb_scroll_per_pixel = travel > 0.0f ? layout.max_scroll / travel : 0.0f;
    state.column_thumb_max_scroll = layout.max_scroll / s;
    Capture(state);
}

}  // namespace

bool ColumnLayoutForPane(AppState& state, const ui::WindowViewModel& vm, int32_t pane, ui::ColumnViewLayout& out) {
    // Reset first, so that a rejected index leaves nothing of a layout the caller passed in.
    out = ui::ColumnViewLayout{};
    if (pane >= 0 && static_cast<size_t>(pane) < vm.panes.size()) {
        const ui::PaneSlot& slot = vm.panes[static_cast<size_t>(pane)];
        out = state.renderer.LayoutColumnView(slot.view, slot.rect);
        return out.valid;
    }
    if (pane < 0 || (pane == 0 && vm.panes.empty())) {
        const D2D1_RECT_F panes = state.renderer.PanesRect(static_cast<float>(state.compositor.width),
                                                           static_cast<float>(state.compositor.height));
        out = state.renderer.LayoutColumnView(vm.active_pane, panes);
        return out.valid;
    }
    return false;
}

// Presses on column-view elements count as used even when they change nothing, such as one on the
// space of a column without an entry or on a pane without a Tab.
bool HandleColumnViewClick(AppState& state, const ui::WindowViewModel& view, const ui::HitResult& hit, int x) {
    using E = ui::ElementId;
    switch (hit.element) {
        case E::ColumnViewToggle: ToggleColumnView(state, hit.index); return true;
        case E::ColumnViewEntry:
            if (app::Tab* tab = PaneTabAt(state, hit.pane)) OpenColumnEntry(state, *tab, hit.sub_index, hit.index);
            return true;
        case E::ColumnViewColumn: return true;
        case E::ColumnViewDivider: PressDivider(state, hit, x); return true;
        case E::ColumnViewStrip: PressStrip(state, view, hit, x); return true;
        default: return false;
    }
}

bool DragColumnViewScroll(AppState& state, int x) {
    const float s = UiScale(state);
    const float moved = static_cast<float>(x - state.column_drag_start_x) / s;
    if (state.column_thumb_drag) {
        if (app::Tab* tab = PaneTabAt(state, state.column_drag_pane)) {
            // Subtracted because the thumb moves right toward the list, where scroll is 0. With a
            // ratio of 2 at scale 1.5, 30 pixels to the left make moved -20 and raise the scroll
            // by 40 DIP.
            const float scroll = state.column_thumb_start_scroll - moved * state.column_thumb_scroll_per_pixel;
            tab->column_state.column_scroll = std::clamp(scroll, 0.0f, std::max(state.column_thumb_max_scroll, 0.0f));
        }
        Repaint(state);
        return true;
    }
    if (!state.column_divider_drag) return false;
    if (app::Tab* tab = PaneTabAt(state, state.column_drag_pane)) {
        const int32_t column = state.column_drag_column;
        // Must be derived as in PressDivider and ResetColumnWidth, since it is the column's place
        // in column_widths.
        const uint64_t w = ui::CountFromIndex(column, tab->column_state.ancestor_columns.size());
        // The preview column's divider is its left edge: moving it left widens the column.
        const float change = column == ui::kPreviewColumnIndex ? -moved : moved;
        // From 200 DIP, a move of 45 pixels to the right at scale 1.5 is 30 DIP: an ancestor
        // column becomes 230 wide, the preview column 170.
        const float width = std::clamp(state.column_drag_start_width + change, kSmallestColumnDip, kLargestColumnDip);
        // The entries added before this column are 0, so those columns keep their default width.
        if (tab->column_widths.size() < w + 1) tab->column_widths.resize(static_cast<size_t>(w + 1), 0.0f);
        tab->column_widths[static_cast<size_t>(w)] = width;
        HoverDivider(state, column, state.column_drag_pane);
    }
    Repaint(state);
    return true;
}

void EndColumnViewDrag(AppState& state) {
    if (!state.column_divider_drag && !state.column_thumb_drag) return;
    state.column_divider_drag = false;
    state.column_thumb_drag = false;
    state.column_drag_pane = -1;
    Repaint(state);
}

// A drag still running is ended first; otherwise its next move would write a width over the reset
// one.
void ResetColumnWidth(AppState& state, const ui::HitResult& hit) {
    EndColumnViewDrag(state);
    if (app::Tab* tab = PaneTabAt(state, hit.pane)) {
        std::vector<float>& widths = tab->column_widths;
        const uint64_t w = ui::CountFromIndex(hit.sub_index, tab->column_state.ancestor_columns.size());
        // Saved widths of 0, 200, 0, 300 with the last one reset shrink to 0, 200: the zero before
        // 200 stays because it holds that column's place.
        if (w < widths.size()) widths[static_cast<size_t>(w)] = 0.0f;
        while (!widths.empty() && !(widths.back() > 0.0f)) widths.pop_back();
    }
    Repaint(state);
}

bool ScrollColumnView(AppState& state, const ui::WindowViewModel& view, int32_t pane, float delta) {
    ui::ColumnViewLayout layout;
    if (!ColumnLayoutForPane(state, view, pane, layout) || !(layout.max_scroll > 0.0f)) return false;
    app::Tab* tab = PaneTabAt(state, pane);
    if (tab == nullptr) return false;
    float& scroll = tab->column_state.column_scroll;
    // The layout's limit is in pixels and the stored scroll in DIP, hence the division.
    scroll = std::clamp(scroll + delta, 0.0f, layout.max_scroll / UiScale(state));
    Repaint(state);
    return true;
}

bool HandleColumnViewWheel(AppState& state, const ui::WindowViewModel& view, const ui::HitResult& hit, int delta) {
    using E = ui::ElementId;
    const bool in_column = hit.element == E::ColumnViewEntry || hit.element == E::ColumnViewColumn;
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    const float notches = static_cast<float>(delta) / kWheelNotch;
    // Shift over the preview column does not count here, as that column is not part of the strip;
    // it scrolls vertically below. The turn is used up even when the strip has nothing to scroll.
    if (hit.element == E::ColumnViewStrip || (shift && in_column && hit.sub_index != ui::kPreviewColumnIndex)) {
        ScrollColumnView(state, view, hit.pane, notches * kStripDipPerNotch);
        return true;
    }
    if (!in_column) return false;

    // The column scrolls from where it is drawn now, which is centred on its selection until the
    // first turn.
    ui::ColumnViewLayout layout;
    ColumnLayoutForPane(state, view, hit.pane, layout);
    const auto slot = std::find_if(layout.slots.begin(), layout.slots.end(),
                                   [&hit](const ui::ColumnSlot& each) { return each.index == hit.sub_index; });
    const ui::PaneView* pane_view = PaneViewAt(view, hit.pane);
    const ui::ColumnView* drawn = pane_view != nullptr ? pane_view->ColumnAt(hit.sub_index) : nullptr;
    app::Tab* tab = PaneTabAt(state, hit.pane);
    app::ColumnState* column = tab != nullptr ? tab->ColumnAt(hit.sub_index) : nullptr;
    // Nothing to scroll when the column is missing from the layout, the view model or the Tab,
    // which may differ in their columns; the turn is still used up.
    if (slot == layout.slots.end() || drawn == nullptr || column == nullptr) return true;

    const ui::MainRenderer& renderer = state.renderer;
    const float viewport = renderer.ColumnListViewport(D2D1_RECT_F{slot->left, slot->top, slot->right, slot->bottom});
    const float largest = renderer.ColumnMaxScroll(*drawn, viewport);
    const float current = renderer.ColumnScrollOffset(*drawn, viewport);
    // Turning away from the user gives positive notches and moves toward the first row. One notch
    // back with rows of 40 pixels adds 120 pixels, stored as 60 DIP at scale 2.
    const float next = std::clamp(current - notches * kColumnRowsPerNotch * renderer.rowHeight, 0.0f, largest);
    column->scroll = next / UiScale(state);
    // Without this the column would be centred on its selection again and the wheel's offset would
    // be lost.
    column->follow_selection = false;
    Repaint(state);
    return true;
}

bool HandleColumnViewArrowKey(AppState& state, bool right) {
    app::Tab* tab = state.activePane;
    if (tab == nullptr || !ColumnViewApplies(*tab)) return false;
    // In the other view modes the key is left to the caller.
    if (tab->view_mode != ui::ViewMode::kDetails && tab->view_mode != ui::ViewMode::kContent) return false;
    if (right) {
        const std::wstring folder = SelectedFolderPath(*tab);
        if (folder.empty()) return false;
        NavigateTo(state, folder);
        return true;
    }
    // Left counts as used whatever GoUp does, unlike Right without a selected folder.
    GoUp(state);
    return true;
}

}  // namespace quorl

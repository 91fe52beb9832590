#include "app/pane_scroll.h"

#include <algorithm>

#include "app/app_state.h"
#include "app/row_presentation.h"
#include "app/window_tabs.h"
#include "ui/active_pane_queries.h"
#include "ui/pane_view.h"

namespace quorl {

namespace {

// The pane's cell in the current layout tab's split view, or the whole panes area.
D2D1_RECT_F PaneCell(const AppState& state, const app::Tab& pane) {
    const D2D1_RECT_F panes = state.renderer.PanesRect(static_cast<float>(state.compositor.width),
                                                       static_cast<float>(state.compositor.height));
    const app::WindowTabs& strip = state.tabs;
    const app::PaneLayoutNode* root = nullptr;
    if (strip.active_tab < strip.tabs.size() && strip.tabs[strip.active_tab]) {
        root = strip.tabs[strip.active_tab]->layout_root.get();
    }
    return ActivePaneCell(root, &pane, panes, state.renderer.scale);
}

// Clamps one pane's offsets for the view and cell it is shown in; the smooth-scroll target follows
// when the pane is the active one.
void ClampOffsets(AppState& state, app::Tab& pane, const ui::PaneView& view, const D2D1_RECT_F& cell) {
    const double max_y = state.renderer.PaneMaxScrollY(view, cell);
    if (pane.scroll_y > max_y) {
        pane.scroll_y = max_y;
    } else if (pane.scroll_y < 0.0) {
        pane.scroll_y = 0.0;
    }
    const double max_x = std::max(0.0, state.renderer.PaneMaxScrollX(view, cell));
    pane.scroll_x = std::clamp(pane.scroll_x, 0.0, max_x);
    if (&pane == state.activePane) state.smoothScroll.targetY = std::clamp(state.smoothScroll.targetY, 0.0, max_y);
}

}  // namespace

double MaxVerticalScroll(AppState& state, ui::PaneView* view) {
    if (state.activePane == nullptr) return 0.0;
    ui::PaneView fresh;
    BuildRowPresentation(fresh, state.activePane, &state.places);
    const double max_y = state.renderer.PaneMaxScrollY(fresh, ActivePaneRect(state));
    if (view != nullptr) *view = std::move(fresh);
    return max_y;
}

void ClampPaneScroll(AppState& state) {
    if (state.activePane == nullptr) return;
    ui::PaneView view;
    BuildRowPresentation(view, state.activePane, &state.places);
    ClampOffsets(state, *state.activePane, view, ActivePaneRect(state));
}

void EnsureRowVisible(AppState& state, app::Tab& pane, int32_t row) {
    if (row < 0) return;
    ui::PaneView view;
    BuildRowPresentation(view, &pane, &state.places);
    const D2D1_RECT_F cell = PaneCell(state, pane);
    const D2D1_RECT_F area = state.renderer.PaneContentRect(view, cell);

    const int32_t position = ui::PaneViewVisibleIndex(view, row);
    if (position < 0 || static_cast<uint64_t>(position) >= ui::PaneViewRowCount(view)) return;

    // A row far from the viewport lies at window coordinates that a float holds only to a pixel or
    // two. The first pass decides which edge to align and brings the row near; the second aligns
    // that same edge again from coordinates that are exact.
    int vertical = 0;
    int horizontal = 0;
    for (int pass = 0; pass < 2; ++pass) {
        view.scroll_y = pane.scroll_y;
        view.scroll_x = pane.scroll_x;
        const D2D1_RECT_F item = state.renderer.PaneItemRect(view, cell, position);
        if (pass == 0) {
            vertical = area.top > item.top ? -1 : item.bottom > area.bottom ? 1 : 0;
            horizontal = area.left > item.left ? -1 : item.right > area.right ? 1 : 0;
            if (vertical == 0 && horizontal == 0) break;
        }
        if (vertical < 0) pane.scroll_y -= static_cast<double>(area.top) - item.top;
        if (vertical > 0) pane.scroll_y += static_cast<double>(item.bottom) - area.bottom;
        if (horizontal < 0) pane.scroll_x -= static_cast<double>(area.left) - item.left;
        if (horizontal > 0) pane.scroll_x += static_cast<double>(item.right) - area.right;
        if (pass == 0) ClampOffsets(state, pane, view, cell);
    }
    ClampOffsets(state, pane, view, cell);
}

void ScrollActivePaneBy(AppState&, float, bool) {}

void StepSmoothScroll(AppState& state, const CursorServices&) {
    if (state.activePane == nullptr) state.smoothScroll.active = false;
}

void StopSmoothScroll(AppState& state) { state.smoothScroll.active = false; }

void ToggleListGroup(AppState&, int32_t, int32_t, bool) {}

}  // namespace quorl

#include "app/input/pane_scroll.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "app/window/app_state.h"
#include "app/panes/window_ops/pane_navigation.h"
#include "app/panes/window_ops/tab_commands.h"
#include "app/panes/window_ops/row_presentation.h"
#include "app/panes/window_tabs.h"
#include "ui/view_model/window_ops/active_pane_queries.h"
#include "ui/view_model/pane_view.h"

namespace quorl {

namespace {

// The smooth scroll's time constant, the longest step it takes after a pause, and the distance
// from the target at which it snaps onto it.
constexpr double kTimeConstantMs = 28.0;
constexpr double kLongestStepMs = 50.0;
constexpr double kSnapDistancePx = 0.35;
// A group's header stands this far above its first row.
constexpr float kGroupHeaderDip = 34.0f;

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
// The upper bound first, so that a range that shrank below 0 still ends at 0.
void ClampOffset(double& offset, double maximum) {
    if (offset > maximum) offset = maximum;
    if (offset < 0.0) offset = 0.0;
}

void ClampOffsets(AppState& state, app::Tab& pane, const ui::PaneView& view, const D2D1_RECT_F& cell) {
    const double max_y = state.renderer.PaneMaxScrollY(view, cell);
    ClampOffset(pane.scroll_y, max_y);
    const double max_x = std::max(0.0, state.renderer.PaneMaxScrollX(view, cell));
    ClampOffset(pane.scroll_x, max_x);
    if (&pane == state.activePane) {
        ClampOffset(state.smoothScroll.targetY, max_y);
        ClampOffset(state.smoothScroll.targetX, max_x);
    }
}

// Wakes the frame pump so that the next frames show the motion; a window without one repaints.
void RequestFrames(AppState& state) {
    if (state.framePump.Running()) {
        state.framePump.Wake();
    } else if (state.hwnd != nullptr) {
        InvalidateRect(state.hwnd, nullptr, FALSE);
    }
}

// One step of the running smooth scroll: each step covers the share of the remaining distance that
// the time since the previous one earns, so the motion is the same at any frame rate.
void SmoothScrollStep(AppState& state, const CursorServices& services) {
    SmoothScroll& smooth = state.smoothScroll;
    if (!smooth.active) return;
    app::Tab* pane = state.activePane;
    if (pane == nullptr) {
        smooth.active = false;
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    const double elapsed =
        static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(now - smooth.lastStep).count()) /
        1'000'000.0;
    const double dt = std::clamp(elapsed, 0.0, kLongestStepMs);
    smooth.lastStep = now;

    double& offset = smooth.horizontal ? pane->scroll_x : pane->scroll_y;
    const double target = smooth.horizontal ? smooth.targetX : smooth.targetY;
    const double before = offset;
    const double diff = target - offset;
    if (std::fabs(diff) <= kSnapDistancePx) {
        offset = target;
        smooth.active = false;
    } else {
        offset += (1.0 - std::exp(-dt / kTimeConstantMs)) * diff;
    }
    ClampPaneScroll(state);
    const double after = smooth.horizontal ? pane->scroll_x : pane->scroll_y;
    if (after != before) {
        if (state.pointer.empty.marqueeActive) state.pointer.empty.dirty = true;
        RefreshHoverFromCursor(state, services);
    }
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

void ScrollActivePaneBy(AppState& state, float delta, bool horizontal) {
    app::Tab* pane = state.activePane;
    if (pane == nullptr) return;
    ClampPaneScroll(state);
    SmoothScroll& smooth = state.smoothScroll;
    if (smooth.active && smooth.horizontal != horizontal) smooth.active = false;
    smooth.horizontal = horizontal;
    if (smooth.active) {
        // A turn during a scroll adds to where it is going rather than starting again from here.
        SmoothScrollStep(state, SystemCursorServices());
    }
    if (!smooth.active) {
        smooth.targetX = pane->scroll_x;
        smooth.targetY = pane->scroll_y;
        smooth.lastStep = std::chrono::steady_clock::now();
    }
    ui::PaneView view;
    if (horizontal) {
        BuildRowPresentation(view, pane, &state.places);
        const double max_x = std::max(0.0, state.renderer.PaneMaxScrollX(view, ActivePaneRect(state)));
        smooth.targetX = std::clamp(smooth.targetX + static_cast<double>(delta), 0.0, max_x);
    } else {
        const double max_y = std::max(0.0, MaxVerticalScroll(state));
        smooth.targetY = std::clamp(smooth.targetY + static_cast<double>(delta), 0.0, max_y);
    }
    smooth.active = true;
    RequestFrames(state);
    RefreshActiveTab(state);
}

void StepSmoothScroll(AppState& state, const CursorServices& services) { SmoothScrollStep(state, services); }

void StopSmoothScroll(AppState& state) { state.smoothScroll.active = false; }

void ToggleListGroup(AppState& state, int32_t pane_index, int32_t group, bool select) {
    app::Tab* pane = PaneTabAt(state, pane_index);
    if (pane == nullptr) return;
    if (pane != state.activePane) SetActivePane(state, pane);
    ui::PaneView view;
    BuildRowPresentation(view, pane, &state.places);
    const std::vector<ui::ListGroup>* groups = ui::PaneViewGroupBands(view);
    if (groups == nullptr || group < 0 || static_cast<size_t>(group) >= groups->size()) return;
    const ui::ListGroup& band = (*groups)[static_cast<size_t>(group)];

    if (select) {
        std::vector<int32_t> rows;
        rows.reserve(static_cast<size_t>(std::max(band.row_count, 0)));
        for (int64_t position = band.first_row; position < int64_t{band.first_row} + band.row_count; ++position) {
            const int32_t row = ui::PaneViewSourceIndex(view, position);
            if (row >= 0) rows.push_back(row);
        }
        pane->SetSelectedRows(rows);
    } else {
        // A group collapsed from below its header would leave the user looking at rows of other
        // groups; its header comes back to the top edge instead.
        const D2D1_RECT_F cell = PaneCell(state, *pane);
        const D2D1_RECT_F area = state.renderer.PaneContentRect(view, cell);
        view.scroll_y = pane->scroll_y;
        view.scroll_x = pane->scroll_x;
        const D2D1_RECT_F first = state.renderer.PaneItemRect(view, cell, band.first_row);
        const double header_top = static_cast<double>(first.top) - kGroupHeaderDip * state.renderer.scale;
        const double above = static_cast<double>(area.top) - header_top;
        if (above > 0.5) {
            pane->scroll_y = std::max(0.0, pane->scroll_y - above);
            if (pane == state.activePane) {
                state.smoothScroll.targetY = pane->scroll_y;
                StopSmoothScroll(state);
            }
        }
        std::set<std::wstring>& collapsed = pane->collapsed_groups[pane->path];
        if (collapsed.erase(band.key) == 0) collapsed.insert(band.key);
        ++pane->collapsed_groups_version;
        ClampPaneScroll(state);
    }
    if (state.hwnd != nullptr) InvalidateRect(state.hwnd, nullptr, FALSE);
}

}  // namespace quorl

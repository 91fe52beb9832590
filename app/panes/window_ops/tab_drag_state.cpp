/*
 * Keeps the process's one drag record and batches the repaints a drag asks for. Both the record
 * and the repaint list are function-local statics, built on first use and shared by their callers.
 * While a scope is open, requests collect in the list, and the end of the outermost scope turns
 * them into invalidations.
 */
#include "app/panes/window_ops/tab_drag_state.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "app/window/app_state.h"

namespace quorl {

namespace {

bool SamePlan(const app::SplitDropPlan& a, const app::SplitDropPlan& b) {
    return a.layout_kind == b.layout_kind && a.insert_positions == b.insert_positions &&
           a.existing_order == b.existing_order && a.target_pane == b.target_pane && a.zone == b.zone;
}

}  // namespace

// The split status, hover window and rest flag are left out, so targets that differ only in these
// count as the same.
bool SameDropTarget(const TabDropTarget& a, const TabDropTarget& b) {
    return a.window == b.window && a.index == b.index && a.kind == b.kind && SamePlan(a.plan, b.plan) &&
           a.preview == b.preview;
}

TabDragState& ProcessTabDrag() {
    static TabDragState drag;
    return drag;
}

namespace {

// The windows asked to repaint while a DragRepaints scope is open, and how many scopes are open.
struct PendingRepaints {
    int depth = 0;
    std::vector<HWND> windows;
};

PendingRepaints& Repaints() {
    static PendingRepaints pending;
    return pending;
}

}  // namespace

void RepaintForDrag(HWND window) {
    // InvalidateRect takes a null handle to mean all windows, so null must stop here.
    if (window == nullptr) return;
    PendingRepaints& pending = Repaints();
    if (pending.depth == 0) {
        InvalidateRect(window, nullptr, FALSE);
        return;
    }
    if (std::find(pending.windows.begin(), pending.windows.end(), window) == pending.windows.end()) {
        pending.windows.push_back(window);
    }
}

DragRepaints::DragRepaints() { ++Repaints().depth; }

DragRepaints::~DragRepaints() {
    PendingRepaints& pending = Repaints();
    // With two nested scopes the inner end lowers the depth from 2 to 1 and leaves the list alone.
    if (--pending.depth > 0) return;
    const std::vector<HWND> windows = std::move(pending.windows);
    pending.windows.clear();
    for (const HWND window : windows) {
        // A window may have been destroyed after it asked.
        if (IsWindow(window)) InvalidateRect(window, nullptr, FALSE);
    }
}

size_t LayoutTabCount(const AppState& state) {
    return static_cast<size_t>(std::count_if(state.tabs.tabs.begin(), state.tabs.tabs.end(),
                                             [](const std::unique_ptr<app::LayoutTab>& tab) { return tab != nullptr; }));
}

}  // namespace quorl

/*
 * Gives access to the one drag record the process shares, and compares drop targets and finds
 * window states for the code that drives the drag.
 */
#include "app/tab_drag_state.h"

#include <algorithm>
#include <memory>

#include "app/app_state.h"
#include "app/window_registry.h"

namespace quorl {

namespace {

bool SamePlan(const app::SplitDropPlan& a, const app::SplitDropPlan& b) {
    return a.layout_kind == b.layout_kind && a.insert_positions == b.insert_positions &&
           a.existing_order == b.existing_order && a.target_pane == b.target_pane && a.zone == b.zone;
}

}  // namespace

// The whole plan takes part, so another zone over the same tab index counts as a different target.
bool SameDropTarget(const TabDropTarget& a, const TabDropTarget& b) {
    return a.window == b.window && a.index == b.index && a.kind == b.kind && SamePlan(a.plan, b.plan) &&
           a.preview == b.preview;
}

TabDragState& ProcessTabDrag() {
    static TabDragState drag;
    return drag;
}

size_t LayoutTabCount(const AppState& state) {
    return static_cast<size_t>(std::count_if(state.tabs.tabs.begin(), state.tabs.tabs.end(),
                                             [](const std::unique_ptr<app::LayoutTab>& tab) { return tab != nullptr; }));
}

// The registry is asked first; the drag record answers only for the dragged window, when the
// registry does not know it.
AppState* DragWindowState(HWND window) {
    if (window == nullptr) return nullptr;
    if (AppState* registered = FindRegisteredWindow(window); registered != nullptr) return registered;
    const TabDragState& drag = ProcessTabDrag();
    return window == drag.dragged_window ? drag.dragged_state : nullptr;
}

}  // namespace quorl

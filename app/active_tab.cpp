/*
 * Translates between the raw pane pointers a window works with, activePane and secondPane, and the
 * pane indices its tabs store. RememberActiveTabIndices writes the pointers down as indices;
 * SyncActiveTab goes the other way and derives the pointers, the pane flags and the visible
 * watches from the tab that active_tab names. The tabs own the panes, so after a change to the tab
 * list or the active index the pointers must be derived again before they are used.
 */
#include "app/active_tab.h"

#include <algorithm>
#include <memory>

#include "app/app_state.h"
#include "app/pane_layout.h"
#include "app/visible_watches.h"

namespace quorl {

namespace {

// The index of the pane in the tab's pane list, or -1.
int32_t IndexOfPane(const app::LayoutTab& tab, const app::Pane* pane) {
    if (pane == nullptr) return -1;
    for (size_t index = 0; index < tab.panes.size(); ++index) {
        if (tab.panes[index].get() == pane) return static_cast<int32_t>(index);
    }
    return -1;
}

// The active tab when the index names one; unlike WindowTabs::ActiveTab the index is not clamped.
app::LayoutTab* ActiveTabInRange(const AppState& state) {
    const app::WindowTabs& strip = state.tabs;
    return strip.active_tab < strip.tabs.size() ? strip.tabs[strip.active_tab].get() : nullptr;
}

}  // namespace

void RememberActiveTabIndices(AppState& state) {
    // All tabs are searched, not just the active one, so the indices reach the tab that owns the
    // panes even if active_tab has already moved on.
    for (const std::unique_ptr<app::LayoutTab>& tab : state.tabs.tabs) {
        if (!tab) continue;
        const int32_t active = IndexOfPane(*tab, state.activePane);
        if (active >= 0) {
            tab->active_pane_index = active;
            // Without this reset the next SyncActiveTab would bring an old second pane back.
            if (state.secondPane == nullptr) tab->target_pane_index = -1;
        }
        const int32_t target = IndexOfPane(*tab, state.secondPane);
        if (target >= 0) tab->target_pane_index = target;
    }
}

void SyncActiveTab(AppState& state) {
    app::LayoutTab* tab = ActiveTabInRange(state);
    if (tab == nullptr || tab->panes.empty()) {
        state.activePane = nullptr;
        state.secondPane = nullptr;
        SyncVisibleWatches(state);
        // The window title follows the active tab once it exists.
        return;
    }
    const int32_t last = static_cast<int32_t>(tab->panes.size()) - 1;
    // A stale index is pulled into range: with three panes, -2 becomes 0 and 7 becomes 2. The
    // target index is not clamped; out of range it means there is no second pane.
    tab->active_pane_index = tab->active_pane_index < 0 ? 0 : std::min(tab->active_pane_index, last);
    state.activePane = tab->panes[static_cast<size_t>(tab->active_pane_index)].get();
    const int32_t target = tab->target_pane_index;
    state.secondPane = target >= 0 && target <= last ? tab->panes[static_cast<size_t>(target)].get() : nullptr;
    if (!tab->layout_root) tab->SyncLayout();
    for (const std::unique_ptr<app::Pane>& pane : tab->panes) {
        if (!pane) continue;
        pane->is_active = pane.get() == state.activePane;
        pane->is_current = state.secondPane != nullptr && pane.get() == state.secondPane;
    }
    SyncVisibleWatches(state);
    // The window title follows the active tab once it exists.
}

std::vector<app::Pane*> ActiveLayoutPanes(const AppState& state) {
    const app::LayoutTab* tab = ActiveTabInRange(state);
    return tab != nullptr ? ListLayoutPanes(*tab) : std::vector<app::Pane*>();
}

void ScrollLayoutPanesToTop(AppState& state) {
    const app::LayoutTab* tab = ActiveTabInRange(state);
    if (tab == nullptr) return;
    for (const std::unique_ptr<app::Pane>& pane : tab->panes) {
        if (pane) pane->scroll_y = 0.0f;
    }
}

}  // namespace quorl

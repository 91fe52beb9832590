/*
 * Translates between the window's pane pointers and the pane indices stored in its tabs, and
 * reports what the active tab shows. RememberActiveTabIndices turns the pointers into indices, and
 * SyncActiveTab turns the active tab's indices back into pointers before it refreshes pane flags,
 * scrolling, watches and caption. The tabs own the panes and the window's pointers only borrow
 * them, so the pointers must be set again after panes are removed. The slot queries walk the split
 * tree, while scrolling and activation work on the panes themselves.
 */
#include "app/panes/window_ops/active_tab.h"

#include <algorithm>
#include <memory>

#include "app/window/app_state.h"
#include "app/input/marquee.h"
#include "app/panes/pane_layout.h"
#include "ui/view_model/window_ops/visible_watches.h"
#include "ui/view_model/window_ops/window_title.h"
#include "fs/path_forms.h"

namespace quorl {

namespace {

// The index of the pane in the tab's pane list, or -1.
int32_t IndexOfPane(const app::LayoutTab& tab, const app::Pane* pane) {
    // Without this check a null pointer would match an empty entry in the list and yield a
    // valid-looking index.
    if (pane == nullptr) return -1;
    for (size_t index = 0; index < tab.panes.size(); ++index) {
        if (tab.panes[index].get() == pane) return static_cast<int32_t>(index);
    }
    return -1;
}

// The leaves of a tree in order, null for a leaf without a pane.
void CollectLeafSlots(const app::PaneLayoutNode* node, std::vector<const app::Pane*>& slots) {
    // A missing node adds no slot, while a leaf without a pane adds a null one, so a split of pane
    // A and an empty leaf gives {A, null}.
    if (node == nullptr) return;
    if (node->is_leaf) {
        slots.push_back(node->pane);
        return;
    }
    CollectLeafSlots(node->first.get(), slots);
    CollectLeafSlots(node->second.get(), slots);
}

std::vector<const app::Pane*> ActiveTabSlots(const AppState& state) {
    std::vector<const app::Pane*> slots;
    const app::LayoutTab* tab = CurrentLayoutTab(state.tabs);
    if (tab != nullptr) CollectLeafSlots(tab->layout_root.get(), slots);
    return slots;
}

}  // namespace

// Searches all tabs by pointer instead of trusting the active index, so the indices land in the
// tab that really holds each pane.
void RememberActiveTabIndices(AppState& state) {
    for (const std::unique_ptr<app::LayoutTab>& tab : state.tabs.tabs) {
        if (!tab) continue;
        const int32_t active = IndexOfPane(*tab, state.activePane);
        if (active >= 0) {
            tab->active_pane_index = active;
            // Otherwise the next SyncActiveTab would bring back a target pane that the window has
            // already dropped.
            if (state.secondPane == nullptr) tab->target_pane_index = -1;
        }
        const int32_t target = IndexOfPane(*tab, state.secondPane);
        if (target >= 0) tab->target_pane_index = target;
    }
}

bool SyncActiveTab(AppState& state) {
    app::LayoutTab* tab = CurrentLayoutTab(state.tabs);
    if (tab == nullptr || tab->panes.empty()) {
        state.activePane = nullptr;
        state.secondPane = nullptr;
        EndMarqueeOfOtherPane(state);
        SyncVisibleWatches(state);
        return UpdateWindowTitle(state);
    }
    const int32_t last = static_cast<int32_t>(tab->panes.size()) - 1;
    // The early return guarantees at least one pane, so the range is valid. With three panes, a
    // stored 5 becomes 2 and -1 becomes 0, and the corrected index is written back to the tab.
    tab->active_pane_index = tab->active_pane_index < 0 ? 0 : std::min(tab->active_pane_index, last);
    state.activePane = tab->panes[static_cast<size_t>(tab->active_pane_index)].get();
    const int32_t target = tab->target_pane_index;
    // Having no target is a normal state, so a bad index gives null here instead of being clamped
    // to some other pane.
    state.secondPane = target >= 0 && target <= last ? tab->panes[static_cast<size_t>(target)].get() : nullptr;
    if (!tab->layout_root) tab->SyncLayout();
    for (const std::unique_ptr<app::Pane>& pane : tab->panes) {
        if (!pane) continue;
        pane->is_active = pane.get() == state.activePane;
        pane->is_current = state.secondPane != nullptr && pane.get() == state.secondPane;
    }
    // A smooth scroll or a marquee of the pane that was active before must not carry over to this one.
    state.smoothScroll.targetY = state.activePane->scroll_y;
    state.smoothScroll.active = false;
    EndMarqueeOfOtherPane(state);
    SyncVisibleWatches(state);
    return UpdateWindowTitle(state);
}

std::vector<app::Pane*> ActiveLayoutPanes(const AppState& state) {
    const app::LayoutTab* tab = CurrentLayoutTab(state.tabs);
    return tab != nullptr ? ListLayoutPanes(*tab) : std::vector<app::Pane*>();
}

bool StepPaneActivation(app::Pane& pane, bool active, int64_t now_ms, bool animate) {
    constexpr double kFadeMs = 180.0;
    const int8_t target = active ? 1 : 0;
    // A negative target marks a pane that has had no activation yet, so there is no earlier value
    // to fade from.
    if (pane.activation_target < 0 || !animate) {
        pane.activation_target = target;
        pane.activation_from = static_cast<float>(target);
        pane.activation_start_ms = now_ms;
        pane.anim_value_b = static_cast<float>(target);
        return false;
    }
    if (target != pane.activation_target) {
        pane.activation_target = target;
        // Starting from the value now shown keeps a fade that is reversed midway from jumping.
        pane.activation_from = pane.anim_value_b;
        pane.activation_start_ms = now_ms;
    }
    // The clamp makes a late frame land on the end value instead of overshooting it.
    const double t = std::clamp(static_cast<double>(now_ms - pane.activation_start_ms) / kFadeMs, 0.0, 1.0);
    // Halfway, at 90 ms, t is 0.5 and eased is 0.875, so a fade from 0 to 1 already shows 0.875.
    const double eased = 1.0 - (1.0 - t) * (1.0 - t) * (1.0 - t);
    pane.anim_value_b =
        static_cast<float>(pane.activation_from + (static_cast<double>(target) - pane.activation_from) * eased);
    return t < 1.0;
}

void ScrollLayoutPanesToTop(AppState& state) {
    const app::LayoutTab* tab = CurrentLayoutTab(state.tabs);
    if (tab == nullptr) return;
    // Goes through the pane list, not the tree, so a pane without a leaf is reset too.
    for (const std::unique_ptr<app::Pane>& pane : tab->panes) {
        if (pane) pane->scroll_y = 0.0f;
    }
    // A smooth scroll under way would carry the active pane back down from the top.
    state.smoothScroll.targetY = 0.0;
    state.smoothScroll.active = false;
}

std::vector<std::wstring> ActiveTabPanePaths(const AppState& state) {
    std::vector<std::wstring> paths;
    for (const app::Pane* pane : ActiveTabSlots(state)) paths.push_back(pane != nullptr ? pane->path : std::wstring());
    return paths;
}

// Built from the same slots as ActiveTabPanePaths, so entry i of both lists describes the same
// leaf.
std::vector<uint8_t> ActiveTabPaneViewModes(const AppState& state) {
    std::vector<uint8_t> modes;
    for (const app::Pane* pane : ActiveTabSlots(state)) {
        modes.push_back(static_cast<uint8_t>(pane != nullptr ? pane->view_mode : ui::ViewMode::kDetails));
    }
    return modes;
}

bool ActiveTabHasTwoPanes(const AppState& state) {
    const std::vector<const app::Pane*> slots = ActiveTabSlots(state);
    // Empty leaves count toward the size, so both slots still need their own null check.
    return slots.size() == 2 && slots[0] != nullptr && slots[1] != nullptr;
}

std::vector<std::wstring> CurrentWindowFolderPaths(const AppState& state) {
    std::vector<std::wstring> folders;
    const app::LayoutTab* tab = state.tabs.ActiveTab();
    if (tab == nullptr) return folders;
    std::vector<app::Pane*> panes;
    if (tab->layout_root) {
        panes = ListLayoutPanes(*tab);
    } else {
        for (const std::unique_ptr<app::Pane>& pane : tab->panes) panes.push_back(pane.get());
    }
    for (const app::Pane* pane : panes) {
        // Skipped panes leave no gap, so positions in this result do not match the tree's slots.
        if (pane == nullptr || pane->path.empty() || fs::IsVirtualPath(pane->path)) continue;
        std::wstring folder = fs::ToExtendedPath(pane->path);
        if (!folder.empty()) folders.push_back(std::move(folder));
    }
    return folders;
}

app::LayoutTab* CurrentLayoutTab(const app::WindowTabs& tabs) {
    // The entry at a valid index can itself be null, so callers check the result in either case.
    return tabs.active_tab < tabs.tabs.size() ? tabs.tabs[tabs.active_tab].get() : nullptr;
}

app::LayoutTab* ActiveTab(AppState& state) {
    state.tabs.EnsureTab();
    return CurrentLayoutTab(state.tabs);
}

app::PaneLayoutNode* ActiveLayoutTabSplitTree(AppState& state) {
    app::LayoutTab* tab = ActiveTab(state);
    // Builds no tree itself, so the result is also null for a tab that has none yet.
    return tab != nullptr ? tab->layout_root.get() : nullptr;
}

}  // namespace quorl

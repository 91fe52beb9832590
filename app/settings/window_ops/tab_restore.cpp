#include "app/settings/window_ops/tab_restore.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "app/panes/window_ops/active_tab.h"
#include "app/window/app_state.h"
#include "app/panes/layout_text.h"
#include "app/panes/window_ops/pane_navigation.h"
#include "app/panes/window_ops/restored_panes.h"
#include "ui/graphics/view_mode.h"

namespace quorl::app {

namespace {

// The preset that stands in the snapshot for a custom tree of this many panes, for a reader that
// cannot rebuild the tree.
int32_t PresetForPaneCount(size_t count) {
    if (count <= 1) return 0;
    if (count == 2) return 1;
    if (count == 3) return 3;
    return 4;
}

// The position in `listed` of the pane at `index` of the tab's panes; -1 when the index lies outside
// the panes or the pane is not listed.
int32_t ListedPosition(const LayoutTab& tab, int32_t index, const std::vector<const Pane*>& listed) {
    if (index < 0 || static_cast<size_t>(index) >= tab.panes.size()) return -1;
    const Pane* pane = tab.panes[static_cast<size_t>(index)].get();
    const auto found = std::find(listed.begin(), listed.end(), pane);
    return found == listed.end() ? -1 : static_cast<int32_t>(found - listed.begin());
}

// How many panes a layout kind shows; a custom tree shows the panes it names.
size_t PanesNeeded(int32_t kind) {
    if (kind == 1 || kind == 2) return 2;
    if (kind == 3) return 3;
    if (kind == 4) return 4;
    if (kind == kCustomLayoutKind) return 0;
    return 1;
}

void CopyView(Pane& to, const Pane& from) {
    to.view_mode = from.view_mode;
    to.column_fractions = from.column_fractions;
    to.search_column_fractions = from.search_column_fractions;
    to.column_view_on = from.column_view_on;
    to.column_widths = from.column_widths;
}

}  // namespace

LayoutTabSnapshot SnapshotLayoutTab(const LayoutTab& tab) {
    LayoutTabSnapshot snapshot;
    snapshot.title = tab.title;
    snapshot.marker_rgb = tab.marker_rgb;
    snapshot.pinned = tab.pinned;
    snapshot.group = tab.group_id;
    snapshot.layout = tab.layout_kind;
    std::vector<const Pane*> listed;
    if (tab.layout_root) {
        CollectSplitRatios(tab.layout_root.get(), snapshot.split_ratios);
        std::vector<Pane*> leaves;
        CollectLayoutPanes(tab.layout_root.get(), leaves);
        listed.assign(leaves.begin(), leaves.end());
        if (tab.layout_kind == kCustomLayoutKind) {
            AppendLayoutText(tab.layout_root.get(), snapshot.split_tree);
            snapshot.layout = PresetForPaneCount(listed.size());
        }
    } else {
        for (const std::unique_ptr<Pane>& pane : tab.panes) listed.push_back(pane.get());
    }
    // Without a tree the list is the panes themselves, empty slots included, so positions are
    // indices; with a tree an empty slot is never listed.
    if (tab.layout_root) {
        snapshot.focused = std::max(ListedPosition(tab, tab.active_pane_index, listed), 0);
        snapshot.target = ListedPosition(tab, tab.target_pane_index, listed);
    } else {
        const int32_t count = static_cast<int32_t>(tab.panes.size());
        snapshot.focused = tab.active_pane_index >= 0 && tab.active_pane_index < count ? tab.active_pane_index : 0;
        snapshot.target = tab.target_pane_index >= 0 && tab.target_pane_index < count ? tab.target_pane_index : -1;
    }
    for (const Pane* pane : listed) {
        PaneSnapshot pane_snapshot;
        if (pane != nullptr) {
            pane_snapshot.path = pane->path;
            pane_snapshot.view = static_cast<uint8_t>(pane->view_mode);
            pane_snapshot.cols = pane->column_fractions;
            pane_snapshot.search_cols = pane->search_column_fractions;
            pane_snapshot.col_layout = pane->column_view_on;
            pane_snapshot.col_widths = pane->column_widths;
        }
        snapshot.panes.push_back(std::move(pane_snapshot));
    }
    return snapshot;
}

void RestoreLayoutTab(LayoutTab& tab, const LayoutTabSnapshot& snapshot, const PaneLoader& loader) {
    tab.title = snapshot.title;
    tab.marker_rgb = snapshot.marker_rgb;
    tab.pinned = snapshot.pinned;
    tab.group_id = snapshot.pinned ? 0 : snapshot.group;
    tab.layout_kind = std::clamp(snapshot.layout, 0, 4);
    tab.active_pane_index = snapshot.focused;
    tab.target_pane_index = snapshot.target;
    tab.layout_root.reset();
    tab.panes.clear();

    // The location handed to the loader for the first pane; panes that make up a preset's shortfall
    // load it too. The loader may defer the load, so the pane's own path can still be empty here.
    std::wstring first_location;
    for (const PaneSnapshot& pane_snapshot : snapshot.panes) {
        auto pane = std::make_unique<Pane>();
        pane->view_mode = ui::NormalizeViewModeByte(pane_snapshot.view);
        pane->column_fractions = pane_snapshot.cols;
        pane->search_column_fractions = pane_snapshot.search_cols;
        pane->column_view_on = pane_snapshot.col_layout;
        pane->column_widths = pane_snapshot.col_widths;
        if (tab.panes.empty()) first_location = pane_snapshot.path;
        tab.panes.push_back(std::move(pane));
        if (loader) loader(*tab.panes.back(), pane_snapshot.path);
    }
    if (tab.panes.empty()) {
        tab.panes.push_back(std::make_unique<Pane>());
        tab.panes.back()->is_active = true;
        first_location = L"C:\\";
        if (loader) loader(*tab.panes.back(), first_location);
    }

    std::vector<Pane*> order;
    for (const std::unique_ptr<Pane>& pane : tab.panes) order.push_back(pane.get());
    const std::wstring& text = snapshot.split_tree;
    if (!text.empty() && IsWellFormedLayoutText(text) &&
        static_cast<size_t>(std::count(text.begin(), text.end(), L'P')) == order.size()) {
        size_t position = 0;
        size_t cursor = 0;
        tab.layout_root = ParseLayoutText(text, position, order, cursor);
        if (tab.layout_root) {
            tab.layout_kind = LayoutKindOfTree(tab.layout_root.get());
            // A preset tree is built again from its kind.
            if (tab.layout_kind != kCustomLayoutKind) tab.layout_root.reset();
        }
    }

    const Pane& first = *tab.panes.front();
    while (tab.panes.size() < PanesNeeded(tab.layout_kind)) {
        auto copy = std::make_unique<Pane>();
        CopyView(*copy, first);
        copy->path = first.path;
        tab.panes.push_back(std::move(copy));
        if (loader) loader(*tab.panes.back(), first_location);
    }

    const int32_t last = static_cast<int32_t>(tab.panes.size()) - 1;
    tab.active_pane_index = std::clamp(tab.active_pane_index, 0, last);
    if (tab.target_pane_index < 0 || tab.target_pane_index > last) tab.target_pane_index = -1;
    for (int32_t index = 0; index <= last; ++index) {
        Pane& pane = *tab.panes[static_cast<size_t>(index)];
        pane.is_active = index == tab.active_pane_index;
        pane.is_current = index == tab.target_pane_index;
    }
}

void WindowTabs::RestoreFromSnapshots(const std::vector<LayoutTabSnapshot>& snapshots,
                                      const std::vector<GroupSessionSnapshot>& group_snapshots, int32_t active,
                                      const PaneLoader& loader) {
    tabs.clear();
    groups.clear();
    int32_t largest = 0;
    for (const GroupSessionSnapshot& group : group_snapshots) {
        if (group.id <= 0) continue;
        const bool taken = std::any_of(groups.begin(), groups.end(), [&](const TabGroup& g) { return g.id == group.id; });
        if (taken) continue;
        groups.push_back({group.id, group.name, group.color, group.collapsed});
        largest = std::max(largest, group.id);
    }
    next_group_id = largest + 1;
    for (const LayoutTabSnapshot& snapshot : snapshots) {
        tabs.push_back(std::make_unique<LayoutTab>());
        LayoutTab& tab = *tabs.back();
        RestoreLayoutTab(tab, snapshot, loader);
        const bool known_group =
            std::any_of(groups.begin(), groups.end(), [&](const TabGroup& g) { return g.id == tab.group_id; });
        if (!known_group) tab.group_id = 0;
    }
    // A strip without a snapshot still gets one tab, whose pane starts without a location.
    EnsureTab();
    active_tab = active >= 0 && static_cast<size_t>(active) < tabs.size() ? static_cast<size_t>(active) : 0;
    RegroupTabs();
}

}  // namespace quorl::app

namespace quorl {

void RestoreTabsFromSnapshots(AppState& state, const std::vector<app::LayoutTabSnapshot>& tabs,
                              const std::vector<app::GroupSessionSnapshot>& groups, int32_t active) {
    state.activePane = nullptr;
    state.secondPane = nullptr;
    // The loads start once the whole strip exists, so that panes of one folder share one listing
    // request however the tabs are ordered.
    std::vector<std::pair<app::Pane*, std::wstring>> loads;
    state.tabs.RestoreFromSnapshots(tabs, groups, active, [&loads](app::Tab& pane, const std::wstring& path) {
        loads.emplace_back(&pane, path);
    });
    for (auto& [pane, path] : loads) LoadRestoredPaneLocation(state, *pane, path);
    // The groups may have moved tabs away from the order of their snapshots. Every restored tab's
    // first pane was the first one its snapshot handed to the loader, so the order of those hand-
    // overs gives back the snapshot of each tab.
    std::vector<std::pair<size_t, app::LayoutTab*>> by_snapshot;
    for (const std::unique_ptr<app::LayoutTab>& tab : state.tabs.tabs) {
        if (!tab) continue;
        tab->SyncLayout();
        if (tab->panes.empty()) continue;
        const app::Pane* first = tab->panes.front().get();
        const auto handed =
            std::find_if(loads.begin(), loads.end(), [first](const auto& load) { return load.first == first; });
        if (handed != loads.end()) by_snapshot.emplace_back(static_cast<size_t>(handed - loads.begin()), tab.get());
    }
    std::sort(by_snapshot.begin(), by_snapshot.end());
    for (size_t index = 0; index < by_snapshot.size() && index < tabs.size(); ++index) {
        app::LayoutTab& tab = *by_snapshot[index].second;
        const std::vector<float>& ratios = tabs[index].split_ratios;
        if (!ratios.empty() && tab.layout_root) tab.layout_root->ApplyRatios(ratios);
    }
    SyncActiveTab(state);
}

}  // namespace quorl

/*
 * Turns layout tabs into plain snapshots and rebuilds a strip from them. Restoring creates new
 * groups, tabs and panes and hands each saved location to a loader. For a whole window that loader
 * only notes pane and path, and the real loads start once the strip is complete.
 */
#include "app/tab_restore.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "app/app_state.h"
#include "app/pane_navigation.h"
#include "app/restored_panes.h"

namespace quorl::app {

LayoutTabSnapshot SnapshotLayoutTab(const LayoutTab& tab) {
    LayoutTabSnapshot snapshot;
    snapshot.title = tab.title;
    snapshot.pinned = tab.pinned;
    snapshot.group = static_cast<int32_t>(tab.group_id);
    // The focus is stored as a position among the panes actually saved. With slots {empty, A, B}
    // and active_pane_index 2 it becomes 1; if the focused slot is itself empty it stays 0.
    int32_t focused = 0;
    int32_t listed = 0;
    for (size_t index = 0; index < tab.panes.size(); ++index) {
        const std::unique_ptr<Pane>& pane = tab.panes[index];
        // A pane slot that is empty (a pane on its way to another tab) is not part of the tab.
        if (!pane) continue;
        if (static_cast<int64_t>(index) == tab.active_pane_index) focused = listed;
        PaneSnapshot pane_snapshot;
        pane_snapshot.path = pane->path;
        snapshot.panes.push_back(std::move(pane_snapshot));
        ++listed;
    }
    snapshot.focused = focused;
    return snapshot;
}

void RestoreLayoutTab(LayoutTab& tab, const LayoutTabSnapshot& snapshot, const PaneLoader& loader) {
    tab.title = snapshot.title;
    tab.pinned = snapshot.pinned;
    // Zero means no group; a negative saved id would turn into a huge number in the unsigned
    // field.
    tab.group_id = snapshot.pinned || snapshot.group <= 0 ? 0 : static_cast<uint64_t>(snapshot.group);
    tab.panes.clear();
    for (const PaneSnapshot& pane_snapshot : snapshot.panes) {
        tab.panes.push_back(std::make_unique<Pane>());
        if (loader) loader(*tab.panes.back(), pane_snapshot.path);
    }
    if (tab.panes.empty()) {
        tab.panes.push_back(std::make_unique<Pane>());
        if (loader) loader(*tab.panes.back(), L"C:\\");
    }
    const size_t last = tab.panes.size() - 1;
    // A saved focus of 5 with two panes becomes 1, and a negative one becomes 0.
    tab.active_pane_index = snapshot.focused <= 0 ? 0 : static_cast<int32_t>(std::min(static_cast<size_t>(snapshot.focused), last));
}

void WindowTabs::RestoreFromSnapshots(const std::vector<LayoutTabSnapshot>& snapshots,
                                      const std::vector<GroupSessionSnapshot>& group_snapshots, int32_t active,
                                      const PaneLoader& loader) {
    tabs.clear();
    groups.clear();
    uint64_t largest = 0;
    for (const GroupSessionSnapshot& group : group_snapshots) {
        if (group.id <= 0) continue;
        const uint64_t id = static_cast<uint64_t>(group.id);
        // Of several groups with one id the first is kept, so an id names a single group.
        bool taken = false;
        for (const TabGroup& existing : groups) taken = taken || existing.id == id;
        if (taken) continue;
        groups.push_back({id, group.name, static_cast<int32_t>(group.color), group.collapsed});
        if (id > largest) largest = id;
    }
    // New groups must not reuse a restored id: after 3 and 7 the next is 8. With no groups it is
    // 1, which keeps 0 free.
    next_group_id = largest + 1;
    for (const LayoutTabSnapshot& snapshot : snapshots) {
        auto tab = std::make_unique<LayoutTab>();
        RestoreLayoutTab(*tab, snapshot, loader);
        // A tab whose group was not restored ends up in no group.
        bool known_group = false;
        for (const TabGroup& group : groups) known_group = known_group || group.id == tab->group_id;
        if (!known_group) tab->group_id = 0;
        tabs.push_back(std::move(tab));
    }
    // A strip without a snapshot still gets one tab, whose pane starts without a location.
    EnsureTab();
    // Checked after EnsureTab, so the fallback 0 names an existing tab.
    active_tab = active >= 0 && static_cast<size_t>(active) < tabs.size() ? static_cast<size_t>(active) : 0;
}

}  // namespace quorl::app

namespace quorl {

void RestoreTabsFromSnapshots(AppState& state, const std::vector<app::LayoutTabSnapshot>& tabs,
                              const std::vector<app::GroupSessionSnapshot>& groups, int32_t active) {
    // Dropped first, because the restore destroys the panes they may point to.
    state.activePane = nullptr;
    state.secondPane = nullptr;
    // The loads start once the whole strip exists, so that panes of one folder share one listing
    // request however the tabs are ordered.
    std::vector<std::pair<app::Pane*, std::wstring>> loads;
    state.tabs.RestoreFromSnapshots(tabs, groups, active, [&loads](app::Tab& pane, const std::wstring& path) {
        // The address stays valid while the strip grows, as each pane is a heap object of its own.
        loads.emplace_back(&pane, path);
    });
    for (auto& [pane, path] : loads) LoadRestoredPaneLocation(state, *pane, path);
    SyncActiveTab(state);
}

}  // namespace quorl

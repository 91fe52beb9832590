#include "app/tab_restore.h"

#include <memory>

#include "app/app_state.h"
#include "app/pane_navigation.h"

namespace quorl {

void RestoreTabsFromSnapshots(AppState& state, const std::vector<app::LayoutTabSnapshot>& tabs,
                              const std::vector<app::GroupSessionSnapshot>& groups, int32_t active) {
    state.activePane = nullptr;
    state.secondPane = nullptr;
    app::WindowTabs& strip = state.tabs;
    strip.tabs.clear();
    strip.groups.clear();
    strip.nextGroupId = 1;
    for (const app::GroupSessionSnapshot& group : groups) {
        if (group.id <= 0) continue;
        bool taken = false;
        for (const app::TabGroup& existing : strip.groups) taken = taken || existing.id == static_cast<uint64_t>(group.id);
        if (taken) continue;
        strip.groups.push_back({static_cast<uint64_t>(group.id), group.name, static_cast<int32_t>(group.color),
                                group.collapsed});
        if (static_cast<uint64_t>(group.id) >= strip.nextGroupId) strip.nextGroupId = static_cast<uint64_t>(group.id) + 1;
    }
    std::vector<std::pair<app::Pane*, std::wstring>> loads;
    for (const app::LayoutTabSnapshot& snapshot : tabs) {
        auto tab = std::make_unique<app::LayoutTab>();
        tab->pinned = snapshot.pinned;
        tab->groupId = snapshot.pinned || snapshot.group <= 0 ? 0 : static_cast<uint64_t>(snapshot.group);
        bool known_group = false;
        for (const app::TabGroup& group : strip.groups) known_group = known_group || group.id == tab->groupId;
        if (!known_group) tab->groupId = 0;
        for (const app::PaneSnapshot& pane_snapshot : snapshot.panes) {
            auto pane = std::make_unique<app::Pane>();
            loads.emplace_back(pane.get(), pane_snapshot.path);
            tab->panes.push_back(std::move(pane));
        }
        if (tab->panes.empty()) {
            auto pane = std::make_unique<app::Pane>();
            loads.emplace_back(pane.get(), L"C:\\");
            tab->panes.push_back(std::move(pane));
        }
        const int32_t focused = snapshot.focused;
        tab->activeIndex = focused >= 0 && static_cast<size_t>(focused) < tab->panes.size() ? static_cast<size_t>(focused) : 0;
        strip.tabs.push_back(std::move(tab));
    }
    // A strip without a snapshot keeps one tab whose pane starts without a location.
    strip.EnsureTab();
    strip.activeIndex = active >= 0 && static_cast<size_t>(active) < strip.tabs.size() ? static_cast<size_t>(active) : 0;
    for (auto& [pane, path] : loads) LoadTabLocation(state, *pane, path, 1);
    SyncActiveTab(state);
}

}  // namespace quorl

// Layout tabs turned into snapshots and back, and a whole tab strip restored with its groups.

#include "app/tab_restore.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/app_state.h"

namespace quorl {
namespace {

app::LayoutTabSnapshot TabAt(std::vector<std::wstring> paths, int32_t group = 0, bool pinned = false) {
    app::LayoutTabSnapshot tab;
    tab.group = group;
    tab.pinned = pinned;
    for (std::wstring& path : paths) {
        tab.panes.push_back({});
        tab.panes.back().path = std::move(path);
    }
    return tab;
}

app::GroupSessionSnapshot Group(int32_t id, const std::wstring& name) {
    app::GroupSessionSnapshot group;
    group.id = id;
    group.name = name;
    group.color = 0x336699;
    return group;
}

TEST(TabSnapshotTest, ASnapshotKeepsTheTitleFlagsGroupFocusAndPanePaths) {
    app::LayoutTab tab;
    tab.title = L"Work";
    tab.pinned = true;
    tab.group_id = 3;
    for (const wchar_t* path : {L"C:\\a", L"C:\\b", L"C:\\c"}) {
        tab.panes.push_back(std::make_unique<app::Pane>());
        tab.panes.back()->path = path;
    }
    tab.active_pane_index = 2;
    const app::LayoutTabSnapshot snapshot = app::SnapshotLayoutTab(tab);
    EXPECT_EQ(snapshot.title, L"Work");
    EXPECT_TRUE(snapshot.pinned);
    EXPECT_EQ(snapshot.group, 3);
    EXPECT_EQ(snapshot.focused, 2);
    ASSERT_EQ(snapshot.panes.size(), 3u);
    EXPECT_EQ(snapshot.panes[1].path, L"C:\\b");

    // A pane slot that is empty is not part of the tab, and the focus counts listed panes only.
    tab.panes[0].reset();
    const app::LayoutTabSnapshot gap = app::SnapshotLayoutTab(tab);
    ASSERT_EQ(gap.panes.size(), 2u);
    EXPECT_EQ(gap.focused, 1);
}

TEST(TabSnapshotTest, RestoringAStripRepairsWhatDoesNotFit) {
    struct Row {
        const char* name;
        std::vector<app::LayoutTabSnapshot> tabs;
        std::vector<app::GroupSessionSnapshot> groups;
        int32_t active;
        size_t tabCount;
        size_t activeIndex;
        std::vector<uint64_t> groupIds;  // of the restored groups
        uint64_t nextGroupId;
        std::vector<uint64_t> tabGroups;  // of the restored tabs
        std::vector<std::wstring> loads;  // the loader's paths, in order
    };
    const Row rows[] = {
        {"no snapshot gives one tab whose pane loads nothing", {}, {}, 0, 1, 0, {}, 1, {0}, {}},
        {"an active index out of range becomes 0", {TabAt({L"C:\\a"}), TabAt({L"C:\\b"})}, {}, 9, 2, 0, {}, 1,
         {0, 0}, {L"C:\\a", L"C:\\b"}},
        {"a negative active index becomes 0", {TabAt({L"C:\\a"}), TabAt({L"C:\\b"})}, {}, -1, 2, 0, {}, 1, {0, 0},
         {L"C:\\a", L"C:\\b"}},
        {"the given active index", {TabAt({L"C:\\a"}), TabAt({L"C:\\b"})}, {}, 1, 2, 1, {}, 1, {0, 0},
         {L"C:\\a", L"C:\\b"}},
        {"duplicate and non-positive group ids are dropped",
         {TabAt({L"C:\\a"}, 3)},
         {Group(3, L"first"), Group(3, L"second"), Group(-1, L"bad"), Group(0, L"none")},
         0, 1, 0, {3}, 4, {3}, {L"C:\\a"}},
        {"a pinned tab keeps no group", {TabAt({L"C:\\a"}, 4, true)}, {Group(4, L"g")}, 0, 1, 0, {4}, 5, {0},
         {L"C:\\a"}},
        {"a group that was not restored is dropped from its tab", {TabAt({L"C:\\a"}, 7)}, {Group(2, L"g")}, 0, 1, 0,
         {2}, 3, {0}, {L"C:\\a"}},
        {"a tab without panes gets one at C:", {TabAt({})}, {}, 0, 1, 0, {}, 1, {0}, {L"C:\\"}},
        {"every pane loads in order", {TabAt({L"C:\\a", L"D:\\b"}), TabAt({L"E:\\c"})}, {}, 0, 2, 0, {}, 1, {0, 0},
         {L"C:\\a", L"D:\\b", L"E:\\c"}},
    };
    for (const Row& row : rows) {
        app::WindowTabs strip;
        strip.tabs.push_back(std::make_unique<app::LayoutTab>());
        strip.groups.push_back({99, L"old", 0, false});
        std::vector<std::wstring> loads;
        strip.RestoreFromSnapshots(row.tabs, row.groups, row.active,
                                   [&loads](app::Tab&, const std::wstring& path) { loads.push_back(path); });
        EXPECT_EQ(strip.tabs.size(), row.tabCount) << row.name;
        EXPECT_EQ(strip.active_tab, row.activeIndex) << row.name;
        std::vector<uint64_t> group_ids;
        for (const app::TabGroup& group : strip.groups) group_ids.push_back(group.id);
        EXPECT_EQ(group_ids, row.groupIds) << row.name;
        EXPECT_EQ(strip.next_group_id, row.nextGroupId) << row.name;
        std::vector<uint64_t> tab_groups;
        for (const auto& tab : strip.tabs) {
            ASSERT_NE(tab, nullptr) << row.name;
            EXPECT_FALSE(tab->panes.empty()) << row.name;
            tab_groups.push_back(tab->group_id);
        }
        EXPECT_EQ(tab_groups, row.tabGroups) << row.name;
        EXPECT_EQ(loads, row.loads) << row.name;
    }
}

TEST(TabSnapshotTest, TheFocusIsClampedAndTheGroupKeepsItsLook) {
    app::LayoutTabSnapshot snapshot = TabAt({L"C:\\a", L"C:\\b"}, 5);
    snapshot.title = L"Reports";
    snapshot.focused = 5;
    app::GroupSessionSnapshot group = Group(5, L"Team");
    group.collapsed = true;
    app::WindowTabs strip;
    strip.RestoreFromSnapshots({snapshot}, {group}, 0, nullptr);
    ASSERT_EQ(strip.tabs.size(), 1u);
    EXPECT_EQ(strip.tabs[0]->title, L"Reports");
    EXPECT_EQ(strip.tabs[0]->active_pane_index, 1);
    ASSERT_EQ(strip.groups.size(), 1u);
    EXPECT_EQ(strip.groups[0].name, L"Team");
    EXPECT_EQ(strip.groups[0].color, 0x336699);
    EXPECT_TRUE(strip.groups[0].collapsed);
}

TEST(TabSnapshotTest, ARestoredWindowLoadsItsPanesAndShowsTheActiveTab) {
    AppState state;
    state.tabs.EnsureTab();
    state.activePane = state.tabs.tabs[0]->panes[0].get();
    app::LayoutTabSnapshot second = TabAt({L"C:\\Windows", L"C:\\Users"});
    second.focused = 1;
    RestoreTabsFromSnapshots(state, {TabAt({L"C:\\"}), second}, {}, 1);
    ASSERT_EQ(state.tabs.tabs.size(), 2u);
    ASSERT_NE(state.activePane, nullptr);
    EXPECT_EQ(state.activePane, state.tabs.tabs[1]->panes[1].get());
    EXPECT_EQ(state.secondPane, state.tabs.tabs[1]->panes[0].get());
    for (const app::Pane* pane : state.tabs.Panes()) {
        EXPECT_TRUE(pane->loading);
        EXPECT_NE(pane->requested_generation, 0u);
    }
    EXPECT_EQ(state.activePane->path, L"\\\\?\\C:\\Users");
    // A snapshot taken again gives what was restored.
    const app::LayoutTabSnapshot again = app::SnapshotLayoutTab(*state.tabs.tabs[1]);
    EXPECT_EQ(again.focused, 1);
    ASSERT_EQ(again.panes.size(), 2u);
    EXPECT_EQ(again.panes[0].path, L"\\\\?\\C:\\Windows");
}

}  // namespace
}  // namespace quorl

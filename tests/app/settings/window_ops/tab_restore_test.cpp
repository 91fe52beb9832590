// Layout tabs turned into snapshots and back, and a whole tab strip restored with its groups.

#include "app/settings/window_ops/tab_restore.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/window/app_state.h"
#include "app/panes/pane_layout.h"

namespace quorl {
namespace {

// Builds a snapshot with one pane for each path, in order. Members not set here, such as the
// layout, focus, target and ratios, keep their defaults, so a test sets only what it is about.
// Group 0 means no group.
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

// The color is the same for every group, which lets a test check it against a constant. Whether
// the group is collapsed is left at its default.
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
    // The tab has no layout tree, so the snapshot takes the panes in the order of the vector and
    // the focus index carries over unchanged.
    tab.active_pane_index = 2;
    const app::LayoutTabSnapshot snapshot = app::SnapshotLayoutTab(tab);
    EXPECT_EQ(snapshot.title, L"Work");
    EXPECT_TRUE(snapshot.pinned);
    EXPECT_EQ(snapshot.group, 3);
    EXPECT_EQ(snapshot.focused, 2);
    ASSERT_EQ(snapshot.panes.size(), 3u);
    EXPECT_EQ(snapshot.panes[1].path, L"C:\\b");

    // Without a tree every slot is listed: an empty one as a new pane, so the positions stay the
    // indices of the panes.
    tab.panes[0].reset();
    const app::LayoutTabSnapshot gap = app::SnapshotLayoutTab(tab);
    // Slot 0 is now null. Were it skipped, C:\b would move to index 0 and the focus of 2 would
    // point past the two panes left.
    ASSERT_EQ(gap.panes.size(), 3u);
    EXPECT_EQ(gap.panes[0], app::PaneSnapshot());
    EXPECT_EQ(gap.panes[1].path, L"C:\\b");
    EXPECT_EQ(gap.focused, 2);
}

TEST(TabSnapshotTest, RestoringAStripRepairsWhatDoesNotFit) {
    struct Row {
        const char* name;
        std::vector<app::LayoutTabSnapshot> tabs;
        std::vector<app::GroupSessionSnapshot> groups;
        int32_t active;
        size_t tabCount;
        size_t activeIndex;
        std::vector<int32_t> groupIds;  // of the restored groups
        // One above the restored id in the rows with a group, such as 4 after group 3, and 1
        // without groups. The id 99 that the strip holds before the restore does not count.
        int32_t nextGroupId;
        // 0 stands for no group. A tab ends with 0 when it is pinned or when its group is not
        // among the restored ones, even though its snapshot names one.
        std::vector<int32_t> tabGroups;  // of the restored tabs
        // No snapshots at all load nothing, while a snapshot without panes loads C:\. The two
        // cases look alike in the strip, one tab with a pane in it, and differ only here.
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
        // The strip starts with a tab and a group of its own, so the counts and ids below also
        // show that a restore replaces the old content and does not add to it.
        strip.tabs.push_back(std::make_unique<app::LayoutTab>());
        strip.groups.push_back({99, L"old", 0, false});
        std::vector<std::wstring> loads;
        // The loader only records the paths. Loading is left to the caller's function, so the
        // strip can be restored here without a window or a read of the disk.
        strip.RestoreFromSnapshots(row.tabs, row.groups, row.active,
                                   [&loads](app::Tab&, const std::wstring& path) { loads.push_back(path); });
        EXPECT_EQ(strip.tabs.size(), row.tabCount) << row.name;
        EXPECT_EQ(strip.active_tab, row.activeIndex) << row.name;
        std::vector<int32_t> group_ids;
        for (const app::TabGroup& group : strip.groups) group_ids.push_back(group.id);
        EXPECT_EQ(group_ids, row.groupIds) << row.name;
        EXPECT_EQ(strip.next_group_id, row.nextGroupId) << row.name;
        std::vector<int32_t> tab_groups;
        for (const auto& tab : strip.tabs) {
            // A null tab has to end the test here, since the next lines dereference it.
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
    // Past the end of two panes, so the restore brings it down to 1, the last index.
    snapshot.focused = 5;
    app::GroupSessionSnapshot group = Group(5, L"Team");
    group.collapsed = true;
    app::WindowTabs strip;
    // A null loader is accepted: the tabs, panes and groups are still built, but no pane is
    // loaded.
    strip.RestoreFromSnapshots({snapshot}, {group}, 0, nullptr);
    ASSERT_EQ(strip.tabs.size(), 1u);
    EXPECT_EQ(strip.tabs[0]->title, L"Reports");
    EXPECT_EQ(strip.tabs[0]->active_pane_index, 1);
    ASSERT_EQ(strip.groups.size(), 1u);
    EXPECT_EQ(strip.groups[0].name, L"Team");
    EXPECT_EQ(strip.groups[0].color, 0x336699u);
    EXPECT_TRUE(strip.groups[0].collapsed);
}

TEST(TabSnapshotTest, ARestoredWindowLoadsItsPanesAndShowsTheActiveTab) {
    AppState state;
    state.tabs.EnsureTab();
    // This points at a pane from before the restore. Afterwards it has to point into the restored
    // active tab, which the checks below compare by address.
    state.activePane = state.tabs.tabs[0]->panes[0].get();
    app::LayoutTabSnapshot second = TabAt({L"C:\\Windows", L"C:\\Users"});
    // Layout 1 is a preset of two panes, matching the two paths. Focus 1 makes C:\Users the active
    // pane, and target 0 makes C:\Windows the second pane.
    second.layout = 1;
    second.focused = 1;
    second.target = 0;
    RestoreTabsFromSnapshots(state, {TabAt({L"C:\\"}), second}, {}, 1);
    ASSERT_EQ(state.tabs.tabs.size(), 2u);
    ASSERT_NE(state.activePane, nullptr);
    EXPECT_EQ(state.activePane, state.tabs.tabs[1]->panes[1].get());
    EXPECT_EQ(state.secondPane, state.tabs.tabs[1]->panes[0].get());
    // No loader is passed to this restore, so it has to start the loads itself. A pane visited
    // here must be loading and hold a generation other than 0.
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


// A live tab of `count` panes at C:\p0, C:\p1, ... whose tree, when the text is not empty, is built
// from the text over the panes in the order given.
std::unique_ptr<app::LayoutTab> LiveTab(size_t count, const std::wstring& text, const std::vector<size_t>& order,
                                        int32_t kind) {
    auto tab = std::make_unique<app::LayoutTab>();
    for (size_t i = 0; i < count; ++i) {
        tab->panes.push_back(std::make_unique<app::Pane>());
        tab->panes.back()->path = L"C:\\p" + std::to_wstring(i);
    }
    tab->layout_kind = kind;
    if (!text.empty()) {
        // The tab owns the panes and the tree only gets plain pointers to them. With the order {2,
        // 0, 1} the first leaf shows pane 2. A pane whose index is not in the order stays in the
        // tab without being shown by the tree.
        std::vector<app::Pane*> leaves;
        for (size_t index : order) leaves.push_back(tab->panes[index].get());
        // Reading starts at the beginning of both the text and the leaves.
        size_t position = 0;
        size_t cursor = 0;
        tab->layout_root = app::ParseLayoutText(text, position, leaves, cursor);
    }
    return tab;
}

std::vector<std::wstring> PathsOf(const app::LayoutTabSnapshot& snapshot) {
    std::vector<std::wstring> paths;
    for (const app::PaneSnapshot& pane : snapshot.panes) paths.push_back(pane.path);
    return paths;
}

TEST(TabSnapshotTest, ASnapshotListsThePanesOfTheTreeWithItsTextAndRatios) {
    struct Row {
        const char* name;
        size_t count;
        // Written in preorder: H or V is a split followed by its two sides, and P is a pane. HPVPP
        // is a split with one pane on its first side and a split of two panes on the other, so
        // three panes and two splits.
        std::wstring text;
        std::vector<size_t> order;  // panes given to the leaves
        // Kind 5 is a custom tree and is the kind whose tree text is saved. The presets save an
        // empty text even when the live tab has a tree.
        int32_t kind;
        int32_t active;
        int32_t target;
        // A preset saves its own kind. A custom tree saves a preset by its number of panes, as the
        // rows show: three panes give 3, four give 4 and one gives 0.
        int32_t layout;
        std::wstring split_tree;
        // One ratio for each split, which is one less than the panes in the tree, and 0 without a
        // tree.
        size_t ratio_count;
        std::vector<std::wstring> paths;
        // Counted in the saved order, not in the tab's. In the first row the leaves show panes 2,
        // 0 and 1, so the active pane 0 is saved as 1 and the target pane 2 as 0.
        int32_t focused;
        // A target that is out of range or not shown becomes -1, none, whereas a focus in the same
        // state becomes 0, since a tab always has a focus but need not have a target.
        int32_t expected_target;
    };
    const Row rows[] = {
        {"a three-pane custom tree", 3, L"HPVPP", {2, 0, 1}, 5, 0, 2, 3, L"HPVPP", 2,
         {L"C:\\p2", L"C:\\p0", L"C:\\p1"}, 1, 0},
        {"a four-pane custom tree", 4, L"VPVPVPP", {0, 1, 2, 3}, 5, 3, -1, 4, L"VPVPVPP", 3,
         {L"C:\\p0", L"C:\\p1", L"C:\\p2", L"C:\\p3"}, 3, -1},
        {"a custom tree of one pane", 2, L"P", {1}, 5, 1, -1, 0, L"P", 0, {L"C:\\p1"}, 0, -1},
        {"a preset keeps no tree text", 2, L"VPP", {0, 1}, 1, 1, 0, 1, L"", 1, {L"C:\\p0", L"C:\\p1"}, 1, 0},
        {"a focus the tree does not show is saved as 0", 3, L"VPP", {0, 1}, 1, 2, -1, 1, L"", 1,
         {L"C:\\p0", L"C:\\p1"}, 0, -1},
        {"a focus outside the panes is saved as 0", 2, L"VPP", {0, 1}, 1, 7, -1, 1, L"", 1,
         {L"C:\\p0", L"C:\\p1"}, 0, -1},
        {"a target the tree does not show is none", 3, L"VPP", {1, 0}, 1, 0, 2, 1, L"", 1,
         {L"C:\\p1", L"C:\\p0"}, 1, -1},
        {"without a tree the panes in their order", 3, L"", {}, 0, 2, 1, 0, L"", 0,
         {L"C:\\p0", L"C:\\p1", L"C:\\p2"}, 2, 1},
        {"without a tree a target outside is none", 2, L"", {}, 0, -4, 5, 0, L"", 0, {L"C:\\p0", L"C:\\p1"}, 0,
         -1},
    };
    for (const Row& row : rows) {
        const std::unique_ptr<app::LayoutTab> tab = LiveTab(row.count, row.text, row.order, row.kind);
        // Set directly, without any check, so that rows can hold indices such as 7 or -4 that
        // match no pane.
        tab->active_pane_index = row.active;
        tab->target_pane_index = row.target;
        // Three ratios are given to every tree, enough for the largest one here. A tree with fewer
        // splits takes the first ones: HPVPP gets 0.2 and 0.4.
        if (tab->layout_root) tab->layout_root->ApplyRatios({0.2f, 0.4f, 0.6f});
        float ratio = 0.2f;
        const app::LayoutTabSnapshot snapshot = app::SnapshotLayoutTab(*tab);
        EXPECT_EQ(snapshot.layout, row.layout) << row.name;
        EXPECT_EQ(snapshot.split_tree, row.split_tree) << row.name;
        ASSERT_EQ(snapshot.split_ratios.size(), row.ratio_count) << row.name;
        for (float saved : snapshot.split_ratios) {
            // The expected value is built by adding 0.2f again and again, which can round
            // differently from the literal that was applied, so the comparison allows a small
            // difference.
            EXPECT_FLOAT_EQ(saved, ratio) << row.name << ": the ratios in preorder";
            ratio += 0.2f;
        }
        EXPECT_EQ(PathsOf(snapshot), row.paths) << row.name;
        EXPECT_EQ(snapshot.focused, row.focused) << row.name;
        EXPECT_EQ(snapshot.target, row.expected_target) << row.name;
    }
}

TEST(TabSnapshotTest, ASnapshotCarriesTheLookOfTheTabAndTheViewOfEachPane) {
    // The leaves show pane 1 and then pane 0, so the snapshot lists them the other way round than
    // the tab does.
    const std::unique_ptr<app::LayoutTab> tab = LiveTab(2, L"HPP", {1, 0}, 2);
    tab->marker_rgb = 0x00E74856;
    tab->group_id = 6;
    // Pane 1 is the first leaf, so what is set here has to turn up in the first saved pane. The
    // other pane is left as new to show the defaults.
    app::Pane& pane = *tab->panes[1];
    pane.view_mode = ui::ViewMode::kContent;
    pane.column_fractions = {0.5f, 0.1f, 0.1f, 0.2f, 0.1f};
    pane.search_column_fractions = {0.4f, 0.3f, 0.2f, 0.1f};
    pane.column_view_on = true;
    pane.column_widths = {150.0f, 210.0f};
    const app::LayoutTabSnapshot snapshot = app::SnapshotLayoutTab(*tab);
    EXPECT_EQ(snapshot.marker_rgb, 0x00E74856u);
    EXPECT_EQ(snapshot.group, 6);
    EXPECT_EQ(snapshot.layout, 2);
    ASSERT_EQ(snapshot.panes.size(), 2u);
    const app::PaneSnapshot& saved = snapshot.panes[0];
    EXPECT_EQ(saved.path, L"C:\\p1");
    // Views are saved as plain numbers: kContent is 7, and the details view of the untouched pane
    // is 5. Changing these numbers would change how saved sessions are read.
    EXPECT_EQ(saved.view, 7);
    EXPECT_EQ(saved.cols, pane.column_fractions);
    EXPECT_EQ(saved.search_cols, pane.search_column_fractions);
    EXPECT_TRUE(saved.col_layout);
    EXPECT_EQ(saved.col_widths, pane.column_widths);
    EXPECT_EQ(snapshot.panes[1].view, 5) << "a pane left as new is in the details view";
}

// One loader call: the pane it was given, by its index in the tab, and the path.
struct Load {
    size_t pane;
    std::wstring path;
    // EXPECT_EQ on two vectors of loads needs this comparison.
    bool operator==(const Load&) const = default;
};

TEST(TabSnapshotTest, RestoringATabRebuildsACustomTreeOrFallsBackToThePreset) {
    struct Row {
        const char* name;
        std::vector<std::wstring> paths;
        // The rows show presets from 0 to 4, and a number outside is moved to the nearest end: 9
        // gives 4 and -2 gives 0. Without a usable tree text this alone picks the kind.
        int32_t layout;
        // A text that can be used wins over the layout number: HPP with layout 0 gives kind 2. It
        // has to be well formed and have as many leaves as there are panes, otherwise the layout
        // number decides.
        std::wstring split_tree;
        int32_t expected_kind;
        // Only a custom tree is built by this restore. A preset is left as a kind without a tree,
        // even when the snapshot gave its text.
        std::wstring expected_tree;  // empty: no tree
        // Also gives the number of panes expected. Missing panes are added as copies of the first,
        // but surplus ones stay: layout 0 with two paths still keeps and loads both.
        std::vector<Load> loads;
    };
    const Row rows[] = {
        {"a three-pane custom tree is kept", {L"C:\\a", L"C:\\b", L"C:\\c"}, 3, L"HPVPP", 5, L"HPVPP",
         {{0, L"C:\\a"}, {1, L"C:\\b"}, {2, L"C:\\c"}}},
        {"a tree of another leaf count gives the preset, the first pane copied", {L"C:\\a", L"C:\\b"}, 3, L"HPVPP", 3,
         L"", {{0, L"C:\\a"}, {1, L"C:\\b"}, {2, L"C:\\a"}}},
        {"a malformed tree gives the preset", {L"C:\\a", L"C:\\b"}, 1, L"VPX", 1, L"", {{0, L"C:\\a"}, {1, L"C:\\b"}}},
        {"an unbalanced tree gives the preset", {L"C:\\a", L"C:\\b"}, 1, L"PP", 1, L"", {{0, L"C:\\a"}, {1, L"C:\\b"}}},
        {"a tree text of a preset gives that preset without a tree", {L"C:\\a", L"C:\\b"}, 0, L"HPP", 2, L"",
         {{0, L"C:\\a"}, {1, L"C:\\b"}}},
        {"a preset with too few panes is filled with copies", {L"C:\\a"}, 4, L"", 4, L"",
         {{0, L"C:\\a"}, {1, L"C:\\a"}, {2, L"C:\\a"}, {3, L"C:\\a"}}},
        {"a layout above the presets is the four-pane one", {L"C:\\a", L"C:\\b", L"C:\\c", L"C:\\d"}, 9, L"", 4, L"",
         {{0, L"C:\\a"}, {1, L"C:\\b"}, {2, L"C:\\c"}, {3, L"C:\\d"}}},
        {"a layout below the presets is the single one", {L"C:\\a", L"C:\\b"}, -2, L"", 0, L"",
         {{0, L"C:\\a"}, {1, L"C:\\b"}}},
        {"no panes give one at C: and the preset's copies", {}, 1, L"", 1, L"", {{0, L"C:\\"}, {1, L"C:\\"}}},
    };
    for (const Row& row : rows) {
        app::LayoutTabSnapshot snapshot = TabAt(row.paths);
        snapshot.layout = row.layout;
        snapshot.split_tree = row.split_tree;
        // A view other than the default lets the check below tell a copy of the first pane from a
        // pane made new.
        if (!snapshot.panes.empty()) snapshot.panes[0].view = 1;
        app::LayoutTab tab;
        tab.panes.push_back(std::make_unique<app::Pane>());
        // The tab starts with a tree over its old pane. The rows that expect an empty text
        // therefore also show that the old tree does not outlive the restore.
        tab.layout_root = app::MakeLeaf(tab.panes[0].get());
        std::vector<Load> loads;
        app::RestoreLayoutTab(tab, snapshot, [&](app::Tab& pane, const std::wstring& path) {
            // The pane is looked up by its address, so it must already be in the tab when the
            // loader is called. A pane that is not there would be recorded with the size of the
            // list as its index and fail the comparison.
            size_t index = 0;
            while (index < tab.panes.size() && tab.panes[index].get() != &pane) ++index;
            loads.push_back({index, path});
        });
        EXPECT_EQ(tab.layout_kind, row.expected_kind) << row.name;
        EXPECT_EQ(app::LayoutText(tab.layout_root.get()), row.expected_tree) << row.name;
        EXPECT_EQ(loads, row.loads) << row.name;
        ASSERT_EQ(tab.panes.size(), row.loads.size()) << row.name;
        if (!row.paths.empty()) {
            // Starts behind the panes that had a path of their own, so only the added copies are
            // checked. The row without paths is left out because it has no first pane with the
            // view set above.
            for (size_t i = row.paths.size(); i < tab.panes.size(); ++i) {
                EXPECT_EQ(tab.panes[i]->view_mode, ui::ViewMode::kLargeIcons) << row.name << ": a copy of the first";
            }
        }
        if (tab.layout_root) {
            std::vector<app::Pane*> leaves;
            app::CollectLayoutPanes(tab.layout_root.get(), leaves);
            // The leaves take the panes in the order they were saved, so leaf i has to show pane
            // i. This matches the snapshot, which lists panes in the order of the leaves.
            for (size_t i = 0; i < leaves.size(); ++i) EXPECT_EQ(leaves[i], tab.panes[i].get()) << row.name;
        }
    }
}

TEST(TabSnapshotTest, RestoringATabRepairsItsIndicesAndMarksItsPanes) {
    struct Row {
        const char* name;
        size_t pane_count;
        int32_t focused;
        int32_t target;
        // The focus is clamped to the panes there are: with three panes, 9 becomes 2 and -3
        // becomes 0.
        int32_t expected_focus;
        // The target is not clamped like the focus. One out of range becomes -1, so that no pane
        // is made the target by accident.
        int32_t expected_target;
    };
    const Row rows[] = {
        {"both inside", 2, 1, 0, 1, 0},
        {"a target of 5 with two panes is none", 2, 0, 5, 0, -1},
        {"a focus of 9 is the last pane", 3, 9, -1, 2, -1},
        {"a negative focus is the first pane", 3, -3, 2, 0, 2},
        {"focus and target on one pane", 2, 1, 1, 1, 1},
    };
    for (const Row& row : rows) {
        std::vector<std::wstring> paths;
        for (size_t i = 0; i < row.pane_count; ++i) paths.push_back(L"C:\\p" + std::to_wstring(i));
        app::LayoutTabSnapshot snapshot = TabAt(paths);
        // Picks the preset with exactly as many panes as the row has, 1 for two and 3 for three.
        // Another preset could add copies and change the last index that the focus is clamped to.
        snapshot.layout = row.pane_count == 2 ? 1 : 3;
        snapshot.focused = row.focused;
        snapshot.target = row.target;
        app::LayoutTab tab;
        app::RestoreLayoutTab(tab, snapshot, nullptr);
        EXPECT_EQ(tab.active_pane_index, row.expected_focus) << row.name;
        EXPECT_EQ(tab.target_pane_index, row.expected_target) << row.name;
        ASSERT_EQ(tab.panes.size(), row.pane_count) << row.name;
        for (size_t i = 0; i < tab.panes.size(); ++i) {
            const int32_t index = static_cast<int32_t>(i);
            // Checked on every pane, so a second pane wrongly marked as active fails as well.
            EXPECT_EQ(tab.panes[i]->is_active, index == row.expected_focus) << row.name << ", pane " << i;
            // This flag follows the target, not the focus. With a target of -1 no index matches
            // and no pane may have it, and in the last row one pane has both flags.
            EXPECT_EQ(tab.panes[i]->is_current, index == row.expected_target) << row.name << ", pane " << i;
        }
    }
}

TEST(TabSnapshotTest, RestoringATabTakesItsLookAndThePanesViews) {
    app::LayoutTabSnapshot snapshot = TabAt({L"C:\\a"}, 4, true);
    snapshot.title = L"Pinned";
    snapshot.marker_rgb = 0x0016C60C;
    app::PaneSnapshot& pane = snapshot.panes[0];
    // Not the number of any view mode, so the restore has to fall back to details.
    pane.view = 200;
    pane.cols = {0.3f, 0.3f, 0.2f, 0.1f, 0.1f};
    pane.search_cols = {0.6f, 0.2f, 0.1f, 0.1f};
    pane.col_layout = true;
    pane.col_widths = {90.0f};
    app::LayoutTab tab;
    app::RestoreLayoutTab(tab, snapshot, nullptr);
    EXPECT_EQ(tab.title, L"Pinned");
    EXPECT_EQ(tab.marker_rgb, 0x0016C60Cu);
    EXPECT_TRUE(tab.pinned);
    EXPECT_EQ(tab.group_id, 0) << "a pinned tab keeps no group";
    ASSERT_EQ(tab.panes.size(), 1u);
    const app::Pane& restored = *tab.panes[0];
    EXPECT_EQ(restored.view_mode, ui::ViewMode::kDetails) << "a view mode outside the list reads as details";
    EXPECT_EQ(restored.column_fractions, pane.cols);
    EXPECT_EQ(restored.search_column_fractions, pane.search_cols);
    EXPECT_TRUE(restored.column_view_on);
    EXPECT_EQ(restored.column_widths, pane.col_widths);
    EXPECT_TRUE(restored.path.empty()) << "the location is the loader's to set";

    // A snapshot of the restored tab gives the snapshot back, up to the repaired members.
    snapshot.pinned = false;
    snapshot.group = 4;
    app::LayoutTab unpinned;
    // This loader sets the path, which the restore itself does not do. Without it the second
    // snapshot would have empty paths and could not equal the first.
    app::RestoreLayoutTab(unpinned, snapshot, [](app::Tab& p, const std::wstring& path) { p.path = path; });
    app::LayoutTabSnapshot again = app::SnapshotLayoutTab(unpinned);
    // The 200 was read as details and is saved as 5, so the expected snapshot has to take over the
    // repaired value.
    snapshot.panes[0].view = 5;
    EXPECT_EQ(again, snapshot);
}

TEST(TabSnapshotTest, ARestoredStripBringsTheTabsOfEachGroupTogether) {
    std::vector<app::LayoutTabSnapshot> tabs = {TabAt({L"C:\\a"}, 2), TabAt({L"C:\\b"}), TabAt({L"C:\\c"}, 2),
                                                TabAt({L"C:\\d"}, 3), TabAt({L"C:\\e"}), TabAt({L"C:\\f"}, 3)};
    const wchar_t* titles[] = {L"A", L"B", L"C", L"D", L"E", L"F"};
    for (size_t i = 0; i < tabs.size(); ++i) tabs[i].title = titles[i];
    app::WindowTabs strip;
    // The groups are mixed with ungrouped tabs on purpose, and the active index 1 is tab B, which
    // the reordering moves.
    strip.RestoreFromSnapshots(tabs, {Group(2, L"two"), Group(3, L"three")}, 1, nullptr);
    std::wstring order;
    for (const auto& tab : strip.tabs) order += tab->title;
    // A group gathers at the place of its first tab and keeps its inner order. C moves up behind A
    // and F up behind D, while B and E keep their order, so B goes from index 1 to 2.
    EXPECT_EQ(order, L"ACBDFE");
    EXPECT_EQ(strip.tabs[strip.active_tab]->title, L"B") << "the active tab stays active";
}

TEST(TabSnapshotTest, ARestoredWindowGivesEachTabItsTreeAndItsRatios) {
    AppState state;
    // The grouped tab behind the ungrouped one moves forward, so the ratios must follow the tabs,
    // not the places of their snapshots.
    app::LayoutTabSnapshot first = TabAt({L"C:\\", L"C:\\Windows"}, 5);
    first.title = L"first";
    first.layout = 1;
    first.split_ratios = {0.3f};
    app::LayoutTabSnapshot second = TabAt({L"C:\\Users", L"C:\\Windows", L"C:\\"});
    second.title = L"second";
    second.layout = 3;
    second.split_tree = L"HPVPP";
    second.split_ratios = {0.25f, 0.7f};
    app::LayoutTabSnapshot third = TabAt({L"C:\\Users", L"C:\\"}, 5);
    // Has no ratios of its own, so its one split is expected at 0.5. Were the ratios matched by
    // place, this tab would get those of the second snapshot.
    third.title = L"third";
    third.layout = 2;
    app::LayoutTabSnapshot fourth = TabAt({L"C:\\Windows"});
    fourth.title = L"fourth";
    // A single pane has no split to take this ratio, so it is dropped and the list expected below
    // is empty.
    fourth.split_ratios = {0.9f};
    RestoreTabsFromSnapshots(state, {first, second, third, fourth}, {Group(5, L"g")}, 1);

    ASSERT_EQ(state.tabs.tabs.size(), 4u);
    struct Expected {
        std::wstring title;
        std::wstring tree;
        std::vector<float> ratios;
    };
    // In the order after the restore: the third tab has joined the first in group 5, ahead of the
    // second.
    const Expected expected[] = {
        {L"first", L"VPP", {0.3f}},
        {L"third", L"HPP", {0.5f}},
        {L"second", L"HPVPP", {0.25f, 0.7f}},
        {L"fourth", L"P", {}},
    };
    for (size_t i = 0; i < 4; ++i) {
        const app::LayoutTab& tab = *state.tabs.tabs[i];
        EXPECT_EQ(tab.title, expected[i].title) << i;
        // Restoring a single tab leaves a preset without a tree, but a restored window has to give
        // one to each tab, including those in the background.
        ASSERT_NE(tab.layout_root, nullptr) << i;
        EXPECT_EQ(app::LayoutText(tab.layout_root.get()), expected[i].tree) << i;
        std::vector<float> ratios;
        app::CollectSplitRatios(tab.layout_root.get(), ratios);
        // The floats are compared exactly, so the ratios have to come back just as they were
        // saved.
        EXPECT_EQ(ratios, expected[i].ratios) << i;
    }
    // The index given was 1, the second snapshot. The third tab was moved in front of it, so the
    // index has to become 2 to stay on the same tab.
    EXPECT_EQ(state.tabs.active_tab, 2u) << "the active tab moved with the group";
    EXPECT_EQ(state.activePane, state.tabs.tabs[2]->panes[0].get());
    EXPECT_TRUE(state.activePane->is_active);
}

}  // namespace
}  // namespace quorl

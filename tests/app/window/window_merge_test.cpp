// Tabs moving between windows' strips, and finding the tab that shows a path, on window states
// without windows.

#include "app/window/window_merge.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/window/app_state.h"
#include "app/panes/window_ops/tab_commands.h"
#include "app/panes/window_ops/tab_moves.h"
#include "tests/support/text.h"

namespace quorl {
namespace {

// Tabs given as names; a leading '*' pins the tab, a digit after '/' puts it in that group.
void FillTabs(AppState& state, const std::vector<std::wstring>& names) {
    // Only the strip is replaced here. The group list and the next group id keep their values, so
    // a test that uses groups sets them itself after filling.
    state.tabs.tabs.clear();
    for (const std::wstring& given : names) {
        auto tab = std::make_unique<app::LayoutTab>();
        std::wstring name = given;
        // The star has to go before the slash is looked for, so that "*P/1" ends as a pinned tab
        // in group 1 with the path C:\P.
        if (!name.empty() && name[0] == L'*') {
            tab->pinned = true;
            name.erase(0, 1);
        }
        if (const size_t slash = name.find(L'/'); slash != std::wstring::npos) {
            // The number is read before the name is cut at the slash. std::stoi throws when no
            // digit follows, so a name like "C/" ends the test with an exception.
            tab->group_id = std::stoi(name.substr(slash + 1));
            name.resize(slash);
        }
        // Each tab gets exactly one pane, which is what lets Strip read panes[0] without a check.
        tab->panes.push_back(std::make_unique<app::Pane>());
        tab->panes.back()->path = L"C:\\" + name;
        state.tabs.tabs.push_back(std::move(tab));
    }
    // The active pane pointer is not set here, so it says nothing about the new strip until a move
    // sets it.
    state.tabs.active_tab = 0;
}

// Joins the last path component of each tab's first pane with commas, so C:\A and C:\B give "A,B".
// An empty slot prints as "-", so a hole left by a move shows up in the comparison instead of
// crashing it.
std::wstring Strip(const AppState& state) {
    std::wstring text;
    for (const auto& tab : state.tabs.tabs) {
        if (!text.empty()) text += L",";
        // Activating a tab loads its pane, which brings the path to its extended form; the name is
        // what tells the tabs apart.
        text += tab ? tab->panes[0]->path.substr(tab->panes[0]->path.find_last_of(L'\\') + 1) : L"-";
    }
    return text;
}

class WindowMergeTest : public ::testing::Test {
protected:
    // Declared before second_, because members are constructed in this order and second_ is built
    // from first_.shared.
    AppState first_;
    AppState second_{first_.shared};
};

// Each row merges one whole strip into another and compares the resulting order. Take the last
// row: P goes to the pinned front of T, and C alone would land after T at position 1, giving
// P,T,C. Since P and C share a group, C is drawn up beside P and the result is P,C,T.
TEST_F(WindowMergeTest, PinnedTabsJoinThePinnedOnesAndTheRestGoInAtThePosition) {
    const struct {
        const char* name;
        std::vector<std::wstring> target;
        std::vector<std::wstring> source;
        // Counted in the target's strip as it stands before the move. In the first row 3 is the
        // end of P1,A,B, and C and D still go to the end although P2 has joined the pinned tabs in
        // front of them.
        size_t position;
        const wchar_t* expected;
    } rows[] = {
        {"pinned in front, the rest at the end", {L"*P1", L"A", L"B"}, {L"*P2", L"C", L"D"}, 3, L"P1,P2,A,B,C,D"},
        {"after the active tab", {L"A", L"B", L"C"}, {L"X", L"Y"}, 1, L"A,X,Y,B,C"},
        {"a position past the end is the end", {L"A"}, {L"X"}, 9, L"A,X"},
        {"a position inside the pinned tabs is raised past them", {L"*P1", L"*P2", L"A"}, {L"X"}, 0, L"P1,P2,X,A"},
        {"a pinned tab at a position before the target's pinned end", {L"*P1", L"*P2", L"A"}, {L"*Q", L"X"}, 1,
         L"P1,Q,P2,X,A"},
        {"a group of the target is not split", {L"A/1", L"B/1", L"C"}, {L"X"}, 1, L"A,B,X,C"},
        {"into an empty window", {}, {L"X", L"Y"}, 0, L"X,Y"},
        {"a moved group split by the pinned prefix stands together again", {L"T"}, {L"*P/1", L"C/1"}, 1, L"P,C,T"},
    };
    // The same two window states serve each row, so tabs, groups and the next id are set again
    // before each move. Otherwise a row would start with the groups the previous one left behind.
    for (const auto& row : rows) {
        FillTabs(first_, row.target);
        // Target and source both use group id 1 on purpose: tabs that merely share the number must
        // not be treated as one group.
        first_.tabs.groups = {{1, L"g", 0, false}};
        first_.tabs.next_group_id = 2;
        FillTabs(second_, row.source);
        second_.tabs.groups = {{1, L"moved", 0, false}};
        const WindowMergeRecord record = MoveWindowTabsInto(second_, first_, row.position);
        EXPECT_EQ(test::Narrow(Strip(first_)), test::Narrow(row.expected)) << row.name;
        EXPECT_TRUE(second_.tabs.tabs.empty()) << row.name;
        // The record holds one entry for each moved tab, which is what a later move back works
        // from.
        EXPECT_EQ(record.movedTabs.size(), row.source.size()) << row.name;
        EXPECT_EQ(second_.activePane, nullptr) << row.name << ": the emptied window points at no pane";
    }
}

// Both windows have a group 4, so keeping the ids would join X and Y to A's group. The target
// hands out new ids from its own counter instead: 4 becomes 5 and 7 becomes 6.
TEST_F(WindowMergeTest, MovedGroupsGetFreshIdsAndTheSourcesActiveTabBecomesActive) {
    FillTabs(first_, {L"A/4", L"B"});
    first_.tabs.groups = {{4, L"target group", 2, false}};
    first_.tabs.next_group_id = 5;
    FillTabs(second_, {L"X/4", L"Y/4", L"Z/7"});
    // Group 9 has no tab in the source. It is there to show that an empty group does not arrive in
    // the target.
    second_.tabs.groups = {{4, L"work", 1, true}, {7, L"home", 3, false}, {9, L"empty", 5, false}};
    second_.tabs.active_tab = 1;
    // The tab object is owned through a unique_ptr, so moving it between strips keeps its address.
    // The raw pointer can therefore identify the tab after the move.
    app::LayoutTab* y = second_.tabs.tabs[1].get();

    const WindowMergeRecord record = MoveWindowTabsInto(second_, first_, 2);

    ASSERT_EQ(test::Narrow(Strip(first_)), "A,B,X,Y,Z");
    // One old group id for each moved tab, in strip order. The tabs carry new ids by now, so the
    // record is where the old ones can still be found.
    EXPECT_EQ(record.sourceGroupIds, (std::vector<int32_t>{4, 4, 7}));
    // The index counts within the moved tabs, not in the target: Y was second in the source but
    // stands at index 3 of A,B,X,Y,Z.
    EXPECT_EQ(record.activeIndex, 1u);
    // The source's group 4 is not the target's group 4.
    EXPECT_EQ(first_.tabs.tabs[0]->group_id, 4);
    EXPECT_EQ(first_.tabs.tabs[2]->group_id, 5);
    EXPECT_EQ(first_.tabs.tabs[3]->group_id, 5);
    EXPECT_EQ(first_.tabs.tabs[4]->group_id, 6);
    // The group that moved no tab is not kept in the target.
    ASSERT_EQ(first_.tabs.groups.size(), 3u);
    EXPECT_EQ(first_.tabs.groups[1].id, 5);
    EXPECT_EQ(test::Narrow(first_.tabs.groups[1].name), "work");
    // Name and collapsed state travel with the group; only its id changes.
    EXPECT_TRUE(first_.tabs.groups[1].collapsed);
    EXPECT_EQ(first_.tabs.groups[2].id, 6);
    // The counter went from 5 to 8, one step for each of the three source groups, although only 5
    // and 6 are in use. Gaps are harmless, while reusing an id would join unrelated tabs.
    EXPECT_EQ(first_.tabs.next_group_id, 8);
    EXPECT_EQ(first_.tabs.ActiveTab(), y);
    // The active pane has to follow the active tab; the two are separate fields and must agree
    // after a move.
    EXPECT_EQ(first_.activePane, y->panes[0].get());
}

TEST_F(WindowMergeTest, MovingTheTabsBackTakesTheAddedGroupsAlong) {
    // What a merge that must be rolled back does: the tabs go home and rejoin their groups, and the
    // groups the move added to the target go with them, the target's own keeping their order.
    FillTabs(first_, {L"A/2", L"B/4", L"C"});
    // The target starts with two groups of its own, so the check at the end can tell whether
    // removing the added one disturbs their order.
    first_.tabs.groups = {{2, L"two", 1, false}, {4, L"four", 2, false}};
    first_.tabs.next_group_id = 5;
    FillTabs(second_, {L"X/1", L"Y/1", L"Z"});
    second_.tabs.groups = {{1, L"moved", 3, false}};
    second_.tabs.active_tab = 1;
    app::LayoutTab* y = second_.tabs.tabs[1].get();

    // Position 1 lies between groups 2 and 4, so the moved tabs end up in the middle of the strip.
    // The way back must pick them out from between A and B rather than cut off the end.
    const WindowMergeRecord record = MoveWindowTabsInto(second_, first_, 1);
    // Only ids created by this move are listed. That list separates the groups to remove on the
    // way back from the target's own 2 and 4.
    ASSERT_EQ(record.addedGroupIds, (std::vector<int32_t>{5}));
    ASSERT_EQ(first_.tabs.groups.size(), 3u);
    ASSERT_TRUE(second_.tabs.tabs.empty());

    // The result is the number of tabs that went home.
    EXPECT_EQ(MoveMergedTabsBack(first_, second_, record), 3u);
    EXPECT_EQ(test::Narrow(Strip(second_)), "X,Y,Z");
    EXPECT_EQ(test::Narrow(Strip(first_)), "A,B,C");
    ASSERT_EQ(first_.tabs.groups.size(), 2u) << "no empty group stays in the target";
    EXPECT_EQ(first_.tabs.groups[0].id, 2);
    EXPECT_EQ(first_.tabs.groups[1].id, 4);
    ASSERT_EQ(second_.tabs.groups.size(), 1u) << "the source's own group is not copied twice";
    // The tabs carried id 5 in the target and return to 1, the id they had before the move.
    EXPECT_EQ(second_.tabs.tabs[0]->group_id, 1);
    EXPECT_EQ(second_.tabs.tabs[1]->group_id, 1);
    EXPECT_EQ(second_.tabs.tabs[2]->group_id, 0);
    // Y is active again because the record remembers the source's active index, here 1.
    EXPECT_EQ(second_.tabs.ActiveTab(), y);
}

// Unlike the test before, the receiving window has never seen the group, so its name, collapsed
// state and id have to come back from what the move kept.
TEST_F(WindowMergeTest, MovedBackIntoANewWindowTheGroupsComeBackUnderTheirOldIds) {
    FillTabs(first_, {L"A"});
    first_.tabs.next_group_id = 5;
    FillTabs(second_, {L"X/1", L"Y"});
    second_.tabs.groups = {{1, L"work", 3, true}};
    const WindowMergeRecord record = MoveWindowTabsInto(second_, first_, 1);
    ASSERT_EQ(first_.tabs.tabs[1]->group_id, 5);
    EXPECT_EQ(first_.tabs.next_group_id, 6);

    AppState fresh{first_.shared};
    // The new window already has a tab of its own; the returning tabs are added behind it.
    FillTabs(fresh, {L"Placeholder"});
    EXPECT_EQ(MoveMergedTabsBack(first_, fresh, record), 2u);
    EXPECT_EQ(test::Narrow(Strip(fresh)), "Placeholder,X,Y");
    ASSERT_EQ(fresh.tabs.groups.size(), 1u);
    EXPECT_EQ(fresh.tabs.groups[0].id, 1);
    EXPECT_EQ(test::Narrow(fresh.tabs.groups[0].name), "work");
    EXPECT_TRUE(fresh.tabs.groups[0].collapsed);
    // The next id stands past the restored 1, so a group made later in this window cannot collide
    // with it.
    EXPECT_EQ(fresh.tabs.next_group_id, 2);
    EXPECT_EQ(fresh.tabs.tabs[1]->group_id, 1);
    EXPECT_EQ(fresh.tabs.tabs[2]->group_id, 0);
    EXPECT_TRUE(first_.tabs.groups.empty()) << "the holder keeps no empty copy";
    EXPECT_EQ(test::Narrow(Strip(first_)), "A");
}

TEST_F(WindowMergeTest, AMovedTabKeepsItsPinLeavesItsGroupAndFollowsTheTargetsScale) {
    FillTabs(first_, {L"A"});
    FillTabs(second_, {L"*X/3", L"Y"});
    first_.dpiScale = 1.5f;
    second_.dpiScale = 1.0f;
    // The pane is held through a unique_ptr inside the tab, so this reference stays good across
    // both moves.
    app::Pane& pane = *second_.tabs.tabs[0]->panes[0];
    // A pane that has its listing is only refreshed when it shows up in the other window; one that
    // never loaded would start loading there, at the top.
    pane.SetListing(std::make_shared<std::vector<fs::DirEntry>>());
    pane.loading = false;
    pane.scroll_y = 200.0;
    pane.scroll_x = 10.0;
    pane.column_state.column_scroll = 40.0f;
    ASSERT_TRUE(MoveTabToWindow(second_, 0, first_, 0, false));
    const app::LayoutTab& moved = *first_.tabs.tabs[0];
    EXPECT_TRUE(moved.pinned);
    // A tab that enters another window joins none of its groups.
    EXPECT_EQ(moved.group_id, 0);
    // Pixel offsets are scaled by target over source: 200 * 1.5 / 1.0 = 300, and for the
    // horizontal one 10 * 1.5 = 15.
    EXPECT_DOUBLE_EQ(pane.scroll_y, 300.0);
    EXPECT_DOUBLE_EQ(pane.scroll_x, 15.0);
    // The strip's scroll is kept in DIP, which no scale changes.
    EXPECT_FLOAT_EQ(pane.column_state.column_scroll, 40.0f);
    // Between windows of one scale nothing changes.
    second_.dpiScale = 1.5f;
    pane.scroll_y = 7.0;
    // The first window still holds A beside the moved tab, so the move is allowed even though the
    // last argument forbids emptying the window.
    ASSERT_TRUE(MoveTabToWindow(first_, 0, second_, 0, false));
    EXPECT_DOUBLE_EQ(pane.scroll_y, 7.0);
}

// The refusals come first and must leave both strips untouched, because the moves after them count
// on the original tabs.
TEST_F(WindowMergeTest, MoveTabToWindowKeepsTheLastTabUnlessAllowed) {
    FillTabs(first_, {L"A"});
    FillTabs(second_, {L"X", L"Y"});
    second_.tabs.active_tab = 1;
    app::LayoutTab* y = second_.tabs.tabs[1].get();
    EXPECT_FALSE(MoveTabToWindow(first_, 0, second_, 0, false)) << "the last tab stays";
    EXPECT_FALSE(MoveTabToWindow(second_, 2, first_, 0, false)) << "no such tab";
    // Passing true here rules out the last-tab rule as the reason for the refusal.
    EXPECT_FALSE(MoveTabToWindow(second_, 0, second_, 1, true)) << "the same window";
    ASSERT_TRUE(MoveTabToWindow(second_, 1, first_, 0, false));
    EXPECT_EQ(test::Narrow(Strip(first_)), "Y,A");
    EXPECT_EQ(first_.tabs.ActiveTab(), y);
    EXPECT_EQ(test::Narrow(Strip(second_)), "X");
    // The active index was 1, which no longer exists once Y has left, so it falls back to the
    // remaining tab.
    EXPECT_EQ(second_.tabs.active_tab, 0u);
    // Without this update the pointer would still lead to Y's pane, which now belongs to the other
    // window.
    EXPECT_EQ(second_.activePane, second_.tabs.tabs[0]->panes[0].get());
    // Position 5 is past the end of Y,A, so X is appended. The last argument now lets the source
    // give up its only tab.
    EXPECT_TRUE(MoveTabToWindow(second_, 0, first_, 5, true));
    EXPECT_EQ(test::Narrow(Strip(first_)), "Y,A,X");
}

TEST_F(WindowMergeTest, FindTabShowing) {
    FillTabs(first_, {L"Users", L"Windows"});
    // Stored in extended form while most rows ask in plain form, so a match depends on bringing
    // both to one form first.
    first_.tabs.tabs[0]->panes[0]->path = L"\\\\?\\C:\\Users";
    first_.tabs.tabs[1]->panes.push_back(std::make_unique<app::Pane>());
    first_.tabs.tabs[1]->panes[1]->path = L"C:\\Temp";
    // Only panes that a tab's layout shows are found: the first tab shows its pane, the second
    // both of its panes side by side.
    for (const auto& tab : first_.tabs.tabs) {
        std::vector<app::Pane*> panes;
        for (const auto& pane : tab->panes) panes.push_back(pane.get());
        tab->layout_kind = panes.size() == 1 ? 0 : 1;
        // The layout is built from raw pointers to the tab's panes, so it has to be made after the
        // panes are added and must not outlive them.
        tab->layout_root = app::BuildPresetLayout(tab->layout_kind, panes);
    }
    const struct {
        const char* name;
        const wchar_t* path;
        int32_t expected;
    } rows[] = {
        {"other letter case", L"c:\\users", 0},
        {"extended form", L"\\\\?\\C:\\Users", 0},
        {"a trailing slash is normalised away", L"C:\\Users\\", 0},
        {"second pane of a tab", L"C:\\temp", 1},
        {"not shown", L"C:\\Program Files", -1},
        {"quorl location", L"quorl:recent", -1},
        {"empty path", L"", -1},
        {"a device path cannot be normalised", L"\\\\.\\C:\\Users", -1},
    };
    for (const auto& row : rows) {
        // Reset for each row, so a pane found by one row cannot pass for the result of the next.
        app::Pane* pane = nullptr;
        EXPECT_EQ(FindTabShowing(first_, row.path, &pane), row.expected) << row.name;
        // The pane is handed out exactly when a tab index is returned; on -1 the pointer stays
        // null.
        EXPECT_EQ(pane != nullptr, row.expected >= 0) << row.name;
    }
}

}  // namespace
}  // namespace quorl

// The layout tabs of a window's strip: their titles, new tabs and panes, and how inserting, moving,
// removing and detaching tabs keep the pinned tabs in front, the groups together and the same tab
// active.

#include "app/panes/window_tabs.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/panes/pane_layout.h"
#include "tests/app/pane_test_support.h"
#include "tests/app/tab_strip_words.h"
#include "tests/support/text.h"

namespace quorl::app {
namespace {

using test::ActiveTitle;
using test::StripOf;
using test::WordsOf;

class WindowTabsTest : public ::testing::Test {
protected:
    // Runs before the body of each test, so the strings are in place before a title such as This
    // PC is compared.
    void SetUp() override { test::UseTestStrings(); }
};

TEST_F(WindowTabsTest, TheTitleIsTheUsersOrTheFocusedPanesNameWithTheShownPaneCount) {
    struct Row {
        const char* name;
        std::wstring title;
        std::wstring override_text;
        std::wstring path;
        // Kinds 0 to 4 count as one, two, two, three and four panes. Kind 5 has no fixed count and
        // takes it from the tree.
        int32_t kind;
        std::wstring tree;  // for kind 5, over three panes
        std::wstring expected;
    };
    // The count follows a middle dot and is left out when there is one pane or when the user gave
    // the title. A pane's own title replaces only the folder name, so it still gets the count.
    const Row rows[] = {
        {"the user's title wins", L"Work", L"Offline", L"C:\\Music", 4, L"", L"Work"},
        {"one pane shows the folder name", L"", L"", L"C:\\Users\\me\\Music", 0, L"", L"Music"},
        {"side by side counts two", L"", L"", L"C:\\Users\\me\\Music", 1, L"", L"Music \u00b7 2"},
        {"stacked counts two", L"", L"", L"C:\\Users\\me\\Music", 2, L"", L"Music \u00b7 2"},
        {"three panes", L"", L"", L"C:\\Music", 3, L"", L"Music \u00b7 3"},
        {"four panes", L"", L"", L"C:\\Music", 4, L"", L"Music \u00b7 4"},
        {"a custom tree counts the panes it shows", L"", L"", L"C:\\Music", 5, L"HPVPP", L"Music \u00b7 3"},
        {"a custom tree of two of the three panes", L"", L"", L"C:\\Music", 5, L"VPP", L"Music \u00b7 2"},
        {"the pane's own title lends itself", L"", L"Offline copy", L"C:\\Music", 0, L"", L"Offline copy"},
        {"the pane's own title with the count", L"", L"Offline copy", L"C:\\Music", 1, L"",
         L"Offline copy \u00b7 2"},
        {"This PC for the empty path", L"", L"", L"", 0, L"", L"This PC"},
        {"a drive root", L"", L"", L"\\\\?\\D:\\", 0, L"", L"D:"},
    };
    for (const Row& row : rows) {
        LayoutTab tab;
        tab.title = row.title;
        tab.layout_kind = row.kind;
        std::vector<Pane*> order;
        // Each row gets three panes whatever its kind, so the count cannot come from panes.size():
        // kind 0 expects no count and kind 4 expects 4. Only the middle pane has the row's path,
        // and a title taken from one of the others would read Other.
        for (int i = 0; i < 3; ++i) {
            tab.panes.push_back(std::make_unique<Pane>());
            tab.panes.back()->path = i == 1 ? row.path : L"C:\\Other";
            order.push_back(tab.panes.back().get());
        }
        tab.panes[1]->title_override = row.override_text;
        // Has to match the pane that got the path and the override above, as the title is taken
        // from the focused pane.
        tab.active_pane_index = 1;
        if (!row.tree.empty()) {
            // The focused pane first, so that a tree of two panes still shows it.
            std::swap(order[0], order[1]);
            size_t position = 0;
            size_t cursor = 0;
            // H and V each take the two subtrees that follow, and P is one pane. HPVPP is
            // therefore a pane beside a split of two more, three in all, while VPP leaves the
            // third entry of order out of the tree and counts two.
            tab.layout_root = ParseLayoutText(row.tree, position, order, cursor);
            ASSERT_NE(tab.layout_root, nullptr) << row.name;
        }
        EXPECT_EQ(test::Narrow(LayoutTabTitle(tab)), test::Narrow(row.expected)) << row.name;
    }
    EXPECT_EQ(LayoutTabTitle(LayoutTab()), L"") << "a tab without panes has no title of its own";
}

TEST_F(WindowTabsTest, TheFocusedPaneIsClampedToThePanes) {
    struct Row {
        const char* name;
        int32_t index;
        size_t expected;
    };
    const Row rows[] = {
        {"below the first", -3, 0},
        {"inside", 1, 1},
        {"past the last", 9, 2},
    };
    LayoutTab tab;
    // Asked before the loop adds the panes: with none there is no index to clamp to, and the
    // answer is null.
    EXPECT_EQ(tab.ActivePane(), nullptr);
    for (int i = 0; i < 3; ++i) tab.panes.push_back(std::make_unique<Pane>());
    for (const Row& row : rows) {
        // The index is written directly, so it can be out of range when ActivePane reads it. With
        // three panes -3 gives pane 0 and 9 gives pane 2.
        tab.active_pane_index = row.index;
        EXPECT_EQ(tab.ActivePane(), tab.panes[row.expected].get()) << row.name;
    }
}

// A pane with every member that a reset must keep or drop set to something other than new.
void FillPane(Pane& pane) {
    // The members from here to column_widths make up the view, which a reset keeps and a new tab
    // takes from its source.
    pane.view_mode = ui::ViewMode::kTiles;
    pane.column_fractions = {0.4f, 0.2f, 0.1f, 0.2f, 0.1f};
    pane.search_column_fractions = {0.5f, 0.3f, 0.1f, 0.1f};
    pane.column_view_on = true;
    pane.column_widths = {120.0f, 180.0f};
    // From here on the members belong to the place shown and must not outlive a reset. A member
    // added to Pane needs a value here and a check in the reset test, or a reset that forgets it
    // goes unnoticed.
    pane.path = L"\\\\?\\C:\\old";
    pane.caret = 4;
    pane.anchor = 2;
    pane.selected_rows = {1, 2};
    pane.scroll_y = 80.0f;
    pane.sort_column = 3;
    pane.filter_text = L"*.txt";
    pane.title_override = L"Old";
    pane.is_active = true;
    pane.is_current = true;
    pane.requested_generation = 12;
    pane.SetListing(test::ListingOfPaths({L"C:\\old\\a.txt"}));
}

TEST_F(WindowTabsTest, AResetPaneKeepsItsViewAndStartsOverAtThePath) {
    Pane pane;
    FillPane(pane);
    // A weak pointer does not keep the listing alive, so it expires only if the reset drops the
    // last owner. A shared pointer held here would itself keep the listing from being freed.
    std::weak_ptr<const std::vector<fs::DirEntry>> old_listing = pane.listing;
    ResetPaneToPath(pane, L"D:\\new");

    EXPECT_EQ(pane.path, L"\\\\?\\D:\\new");
    EXPECT_TRUE(pane.loading);
    EXPECT_EQ(pane.view_mode, ui::ViewMode::kTiles);
    // Exact comparison of floats is right here, since the values are kept as they were and not
    // computed again. One entry stands for each list of fractions.
    EXPECT_EQ(pane.column_fractions[0], 0.4f);
    EXPECT_EQ(pane.search_column_fractions[1], 0.3f);
    EXPECT_TRUE(pane.column_view_on);
    EXPECT_EQ(pane.column_widths, (std::vector<float>{120.0f, 180.0f}));

    // Caret, anchor and sort column are compared with a new pane instead of fixed numbers, so the
    // test still holds if the defaults change.
    const Pane fresh;
    EXPECT_EQ(pane.caret, fresh.caret);
    EXPECT_EQ(pane.anchor, fresh.anchor);
    EXPECT_TRUE(pane.selected_rows.empty());
    EXPECT_EQ(pane.scroll_y, 0.0f);
    EXPECT_EQ(pane.sort_column, fresh.sort_column);
    EXPECT_TRUE(pane.filter_text.empty());
    EXPECT_TRUE(pane.title_override.empty());
    EXPECT_FALSE(pane.is_active);
    EXPECT_FALSE(pane.is_current);
    // FillPane set 12. Going back to 0 means that the pane is marked as loading before any request
    // of its own has been numbered.
    EXPECT_EQ(pane.requested_generation, 0u);
    EXPECT_EQ(pane.listing, nullptr);
    EXPECT_TRUE(old_listing.expired()) << "the old listing is let go";
}

TEST_F(WindowTabsTest, ANewTabHasOneFocusedPaneUnderALeaf) {
    struct Row {
        const char* name;
        std::wstring path;
        bool with_source;
        std::wstring expected_path;
        ui::ViewMode expected_view;
    };
    const Row rows[] = {
        {"an empty path opens C:", L"", false, L"\\\\?\\C:\\", ui::ViewMode::kDetails},
        {"the path in extended form", L"D:\\work", false, L"\\\\?\\D:\\work", ui::ViewMode::kDetails},
        {"the source lends its view", L"D:\\work", true, L"\\\\?\\D:\\work", ui::ViewMode::kTiles},
    };
    for (const Row& row : rows) {
        Pane source;
        FillPane(source);
        // The source is filled for each row but passed only where the row asks for it. Its path is
        // C:\old, so a tab that took more than the view would show that path or the *.txt filter.
        const std::unique_ptr<LayoutTab> tab = NewLayoutTab(row.path, row.with_source ? &source : nullptr);
        ASSERT_EQ(tab->panes.size(), 1u) << row.name;
        const Pane& pane = *tab->panes[0];
        EXPECT_EQ(pane.path, row.expected_path) << row.name;
        EXPECT_TRUE(pane.loading) << row.name;
        EXPECT_TRUE(pane.is_active) << row.name;
        EXPECT_EQ(pane.view_mode, row.expected_view) << row.name;
        // FillPane turns the column view on and sets two widths. Without a source the pane has the
        // values of a new one: off, and no widths.
        EXPECT_EQ(pane.column_view_on, row.with_source) << row.name;
        EXPECT_EQ(pane.column_widths.size(), row.with_source ? 2u : 0u) << row.name;
        EXPECT_TRUE(pane.filter_text.empty()) << row.name << ": only the view is taken from the source";
        ASSERT_NE(tab->layout_root, nullptr) << row.name;
        EXPECT_TRUE(tab->layout_root->is_leaf) << row.name;
        // The tab owns the pane through its list of panes, and the leaf must refer to that same
        // object and not to another pane with equal contents.
        EXPECT_EQ(tab->layout_root->pane, &pane) << row.name;
        EXPECT_EQ(tab->layout_root->ratio, 0.5f) << row.name;
        EXPECT_EQ(tab->layout_kind, 0) << row.name;
        EXPECT_EQ(tab->active_pane_index, 0) << row.name;
        // -1 means that no pane is the target, and group 0 below means that the tab is in no
        // group.
        EXPECT_EQ(tab->target_pane_index, -1) << row.name;
        EXPECT_EQ(tab->group_id, 0) << row.name;
    }
}

TEST_F(WindowTabsTest, AnEmptyStripGetsOneTabAtThisPcThatLoadsNothing) {
    WindowTabs strip;
    // An index that points at nothing in an empty strip. EnsureTab must set it to 0 along with
    // adding the tab, or it would stay outside the strip.
    strip.active_tab = 3;
    strip.EnsureTab();
    ASSERT_EQ(strip.tabs.size(), 1u);
    EXPECT_EQ(strip.active_tab, 0u);
    const LayoutTab& tab = *strip.tabs[0];
    ASSERT_EQ(tab.panes.size(), 1u);
    const Pane& pane = *tab.panes[0];
    // NewLayoutTab turns an empty path into C: and marks the pane as loading. Here the path stays
    // empty, which the title shows as This PC, and the pane must not wait for a listing.
    EXPECT_TRUE(pane.path.empty());
    EXPECT_TRUE(pane.is_active);
    EXPECT_FALSE(pane.loading);
    EXPECT_EQ(pane.requested_generation, 0u);
    ASSERT_NE(tab.layout_root, nullptr);
    EXPECT_TRUE(tab.layout_root->is_leaf);
    EXPECT_EQ(tab.layout_root->pane, &pane);
    EXPECT_EQ(tab.layout_root->ratio, 0.5f);

    // A strip that has tabs is left alone, with its active index.
    WindowTabs full = StripOf("A B", 1);
    full.EnsureTab();
    EXPECT_EQ(WordsOf(full), "A B");
    EXPECT_EQ(full.active_tab, 1u);
}

TEST_F(WindowTabsTest, NewTabsGoBehindThePinnedTabsAndBecomeActive) {
    struct Row {
        const char* name;
        std::string strip;
        size_t active;
        bool at_end;  // AddTab rather than AddTabAt
        size_t position;
        std::string expected;
        size_t expected_active;
    };
    // In these strips a star marks a pinned tab and a slash is followed by the group id. Position
    // 0 in front of two pinned tabs becomes 2, and 99 in a strip of four becomes 4. Position 2
    // between B/1 and C/1 is kept although it splits the group, which InsertTab would not do.
    const Row rows[] = {
        {"position 0 behind two pinned", "A* B* C D", 0, false, 0, "A* B* New C D", 2},
        {"without a position at the end", "A* B* C D", 0, true, 0, "A* B* C D New", 4},
        {"a position past the end", "A* B* C D", 1, false, 99, "A* B* C D New", 4},
        {"a position inside", "A* B* C D", 3, false, 3, "A* B* C New D", 3},
        {"between two tabs of a group, in no group", "A B/1 C/1", 0, false, 2, "A B/1 New C/1", 2},
        {"an empty strip", "", 0, true, 0, "New", 0},
    };
    for (const Row& row : rows) {
        WindowTabs strip = StripOf(row.strip, row.active);
        LayoutTab* added = row.at_end ? strip.AddTab(L"E:\\new") : strip.AddTabAt(row.position, L"E:\\new");
        ASSERT_NE(added, nullptr) << row.name;
        // The title is set through the returned pointer after the tab is in the strip, so that
        // WordsOf can show it as New.
        added->title = L"New";
        EXPECT_EQ(WordsOf(strip), row.expected) << row.name;
        EXPECT_EQ(strip.active_tab, row.expected_active) << row.name;
        // The returned pointer must be the tab the strip holds at the active index, not merely one
        // with the same title.
        EXPECT_EQ(strip.tabs[strip.active_tab].get(), added) << row.name;
        EXPECT_EQ(added->panes[0]->path, L"\\\\?\\E:\\new") << row.name;
    }
}

TEST_F(WindowTabsTest, ANewTabTakesTheViewOfTheActiveTabsFocusedPane) {
    WindowTabs strip = StripOf("A B", 1);
    // The view is set on the second pane of the second tab, so that taking it from the first tab
    // or the first pane would fail the checks.
    strip.tabs[1]->panes.push_back(std::make_unique<Pane>());
    strip.tabs[1]->panes[1]->view_mode = ui::ViewMode::kList;
    strip.tabs[1]->panes[1]->column_view_on = true;
    strip.tabs[1]->active_pane_index = 1;
    const LayoutTab* added = strip.AddTab(L"E:\\new");
    EXPECT_EQ(added->panes[0]->view_mode, ui::ViewMode::kList);
    EXPECT_TRUE(added->panes[0]->column_view_on);

    // With the active index outside the strip there is no source.
    strip.active_tab = 9;
    const LayoutTab* plain = strip.AddTab(L"E:\\new");
    // The tab added before is now last in the strip and has the list view, so falling back to the
    // last tab would show here as kList.
    EXPECT_EQ(plain->panes[0]->view_mode, ui::ViewMode::kDetails);
}

TEST_F(WindowTabsTest, AnInsertedTabLeavesItsGroupAndNeverSplitsAnother) {
    struct Row {
        const char* name;
        std::string strip;
        std::string tab;  // the word of the inserted tab
        size_t position;
        std::string expected;
        size_t expected_index;
    };
    // The position is a wish that pins and groups can shift. In A B/1 C/1 D/1 E position 3 lies
    // between C and D, so X goes behind D at 4, while position 1 touches the group only from
    // outside and is kept. A pinned tab asked for 3 behind two pinned ones lands at 2, and an
    // unpinned one asked for 0 also lands at 2.
    const Row rows[] = {
        {"behind the group it would split", "A B/1 C/1 D/1 E", "X/2", 3, "A B/1 C/1 D/1 X E", 4},
        {"at the start of a group it stays", "A B/1 C/1 D/1 E", "X", 1, "A X B/1 C/1 D/1 E", 1},
        {"behind the last tab of a group it stays", "A B/1 C/1", "X", 3, "A B/1 C/1 X", 3},
        {"an unpinned tab behind the pinned ones", "P* Q* A", "X", 0, "P* Q* X A", 2},
        {"a pinned tab among the pinned ones", "P* Q* A B", "X*", 3, "P* Q* X* A B", 2},
        {"a pinned tab before another pinned one", "P* Q* A", "X*", 1, "P* X* Q* A", 1},
        {"a position past the end", "A B", "X", 9, "A B X", 2},
        {"an empty strip", "", "X", 5, "X", 0},
    };
    for (const Row& row : rows) {
        WindowTabs strip = StripOf(row.strip);
        // InsertTab takes over the tab and returns the index where it landed, which may differ
        // from the one asked for. That index also becomes the active one.
        const size_t index = strip.InsertTab(test::TabFromWord(row.tab), row.position);
        EXPECT_EQ(index, row.expected_index) << row.name;
        EXPECT_EQ(strip.active_tab, row.expected_index) << row.name;
        EXPECT_EQ(WordsOf(strip), row.expected) << row.name;
    }
    WindowTabs strip = StripOf("A B C", 2);
    // Nothing is inserted, so there is no new index to return, and the active tab stays as it was.
    EXPECT_EQ(strip.InsertTab(nullptr, 0), 2u) << "a null tab gives the active index";
    EXPECT_EQ(WordsOf(strip), "A B C");
}

TEST_F(WindowTabsTest, AMovedTabKeepsThePinnedBorderAndTheActiveTab) {
    struct Row {
        const char* name;
        std::string strip;
        size_t active;
        size_t from;
        size_t to;
        std::string expected;
        // Given as a title because the index of the active tab may change although the tab does
        // not.
        std::string expected_active;
    };
    // The target is the index the tab has after the move: A from 0 to 3 in A B C D gives B C D A,
    // and the active C slides from 2 to 1. A target across the pinned border is held at it, so P1
    // sent to 3 stops at 1 and D sent to 0 stops at 2. An index outside the strip is not clamped
    // but makes the call do nothing. For a tab just pinned or unpinned the border is set by its
    // new state.
    const Row rows[] = {
        {"a pinned tab stays among the pinned", "P1* P2* C D", 0, 0, 3, "P2* P1* C D", "P1"},
        {"an unpinned tab stays behind them", "P1* P2* C D", 3, 3, 0, "P1* P2* D C", "D"},
        {"moving a tab from before the active one over it", "A B C D", 2, 0, 3, "B C D A", "C"},
        {"moving a tab from behind the active one before it", "A B C D", 1, 3, 0, "D A B C", "B"},
        {"moving the active tab", "A B C D", 1, 1, 3, "A C D B", "B"},
        {"moving beside the active tab without crossing it", "A B C D", 0, 2, 3, "A B D C", "A"},
        {"a move onto the active place from behind", "A B C D", 1, 3, 1, "A D B C", "B"},
        {"the same place", "A B C", 1, 1, 1, "A B C", "B"},
        {"from outside the strip", "A B C", 1, 3, 0, "A B C", "B"},
        {"to outside the strip", "A B C", 1, 0, 3, "A B C", "B"},
        {"a pinned tab held at its place", "P* A B", 2, 0, 2, "P* A B", "B"},
        {"an unpinned tab held behind the pinned", "P* A B", 2, 1, 0, "P* A B", "B"},
        {"groups are left to the caller", "A/1 B C/1", 0, 2, 1, "A/1 C/1 B", "A"},
        {"a tab just pinned joins the pinned tabs from behind them", "P1* P2* A B C D*", 5, 5, 2,
         "P1* P2* D* A B C", "D"},
        {"a tab just unpinned leaves the pinned tabs", "P1 P2* A", 0, 0, 1, "P2* P1 A", "P1"},
    };
    for (const Row& row : rows) {
        WindowTabs strip = StripOf(row.strip, row.active);
        strip.MoveTab(row.from, row.to);
        EXPECT_EQ(WordsOf(strip), row.expected) << row.name;
        EXPECT_EQ(ActiveTitle(strip), row.expected_active) << row.name;
    }
}

TEST_F(WindowTabsTest, ARemovedTabLeavesTheSameOrTheNearestTabActive) {
    struct Row {
        const char* name;
        std::string strip;
        size_t active;
        size_t index;
        std::string expected;
        size_t expected_active;
    };
    // Removing A in front of the active C lowers the index from 2 to 1, which is still C. When the
    // active tab itself goes, the index stays and so names the next tab, and only at the end does
    // it fall back to the one before. An index of 7 ends on the last tab that is left, here 1.
    const Row rows[] = {
        {"a tab before the active one", "A B C D", 2, 0, "B C D", 1},
        {"a tab behind the active one", "A B C D", 1, 3, "A B C", 1},
        {"the active tab in the middle", "A B C D", 1, 1, "A C D", 1},
        {"the active last tab", "A B C D", 3, 3, "A B C", 2},
        {"an active index already past the end", "A B C", 7, 0, "B C", 1},
        {"the only tab is refused", "A", 0, 0, "A", 0},
        {"a pinned tab is refused", "P* A B", 2, 0, "P* A B", 2},
        {"an index outside the strip", "A B", 1, 2, "A B", 1},
        {"the last member leaves its group standing", "A B/4", 0, 1, "A", 0},
    };
    for (const Row& row : rows) {
        WindowTabs strip = StripOf(row.strip, row.active);
        // Every row gets group 4, with or without a member. RemoveTab leaves the groups alone even
        // when the last member goes, whereas DetachTab drops such a group.
        strip.groups.push_back({4, L"g", 0, false});
        strip.RemoveTab(row.index);
        EXPECT_EQ(WordsOf(strip), row.expected) << row.name;
        EXPECT_EQ(strip.active_tab, row.expected_active) << row.name;
        EXPECT_EQ(strip.groups.size(), 1u) << row.name;
    }
}

TEST_F(WindowTabsTest, ADetachedTabKeepsItsPanesAndLeavesAnEmptyGroupBehind) {
    struct Row {
        const char* name;
        std::string strip;
        size_t active;
        size_t index;
        bool allow_last;
        bool detached;
        std::string expected;
        size_t expected_active;
        std::vector<int32_t> expected_groups;
    };
    // A pinned tab can be detached, though RemoveTab refuses it. Only the group that the detached
    // tab leaves empty is dropped: groups 1 and 2 stay in A B C, where they had no members to
    // begin with. With allow_last the strip may end up without tabs, and its active index is then
    // 0.
    const Row rows[] = {
        {"the only tab without allow_last", "A", 0, 0, false, false, "A", 0, {1, 2}},
        {"the only tab with allow_last", "A", 0, 0, true, true, "", 0, {1, 2}},
        {"an index outside the strip", "A B", 0, 2, true, false, "A B", 0, {1, 2}},
        {"the last member drops its group", "A/1 B/2 C/2", 2, 0, false, true, "B/2 C/2", 1, {2}},
        {"a member while another remains", "A/1 B/2 C/2", 0, 1, false, true, "A/1 C/2", 0, {1, 2}},
        {"a pinned tab", "P* A", 1, 0, false, true, "A", 0, {1, 2}},
        {"the active last tab", "A B C", 2, 2, false, true, "A B", 1, {1, 2}},
        {"a tab behind the active one", "A B C", 0, 2, false, true, "A B", 0, {1, 2}},
    };
    for (const Row& row : rows) {
        WindowTabs strip = StripOf(row.strip, row.active);
        strip.groups = {{1, L"one", 0, false}, {2, L"two", 0, false}};
        // Taken before the call, since the tab is no longer in the strip afterwards. Comparing the
        // address shows that the pane itself came along and was not built again. An index outside
        // the strip must not be read, so it gives null.
        const Pane* pane = row.index < strip.tabs.size() ? strip.tabs[row.index]->panes[0].get() : nullptr;
        const std::unique_ptr<LayoutTab> tab = strip.DetachTab(row.index, row.allow_last);
        EXPECT_EQ(tab != nullptr, row.detached) << row.name;
        if (tab) {
            // Group ids belong to one strip, so the tab must not carry its old one away.
            EXPECT_EQ(tab->group_id, 0) << row.name;
            ASSERT_EQ(tab->panes.size(), 1u) << row.name;
            EXPECT_EQ(tab->panes[0].get(), pane) << row.name;
        }
        EXPECT_EQ(WordsOf(strip), row.expected) << row.name;
        EXPECT_EQ(strip.active_tab, row.expected_active) << row.name;
        std::vector<int32_t> ids;
        for (const TabGroup& group : strip.groups) ids.push_back(group.id);
        EXPECT_EQ(ids, row.expected_groups) << row.name;
    }
    WindowTabs strip = StripOf("A B");
    // The slot stays in the strip without a tab, so index 1 is still in range and only a look at
    // the pointer itself can refuse the call.
    strip.tabs[1].reset();
    EXPECT_EQ(strip.DetachTab(1, true), nullptr) << "an empty slot is no tab";
    EXPECT_EQ(strip.tabs.size(), 2u);
}

TEST_F(WindowTabsTest, SetActiveTakesOnlyAnIndexInsideTheStrip) {
    WindowTabs strip = StripOf("A B C", 1);
    strip.SetActive(2);
    EXPECT_EQ(strip.active_tab, 2u);
    // With three tabs 3 is the first index outside the strip, and the active tab stays the third.
    strip.SetActive(3);
    EXPECT_EQ(strip.active_tab, 2u);
}

TEST_F(WindowTabsTest, RegroupingBringsEachGroupTogetherAtItsFirstTab) {
    struct Row {
        const char* name;
        std::string strip;
        size_t active;
        std::string expected;
        std::string expected_active;
    };
    // A group gathers at the place of its first member, and its members keep their order. In A B/1
    // C D E/1 the tab E moves to 2 behind B, C and D slide back by one, and the active index has
    // to go from 3 to 4 to stay on D. Crossed groups come out in the order of their first tabs.
    const Row rows[] = {
        {"members at 1 and 4 around two others", "A B/1 C D E/1", 3, "A B/1 E/1 C D", "D"},
        {"two groups crossed", "A/1 B/2 C/1 D/2", 3, "A/1 C/1 B/2 D/2", "D"},
        {"a group of three spread out", "A/3 B C/3 D C2/3 E", 5, "A/3 C/3 C2/3 B D E", "E"},
        {"groups already together", "P* A/1 B/1 C/2 D", 2, "P* A/1 B/1 C/2 D", "B"},
        {"no groups", "A B C", 1, "A B C", "B"},
        {"the active member moves with its group", "A/1 B C/1", 2, "A/1 C/1 B", "C"},
    };
    for (const Row& row : rows) {
        WindowTabs strip = StripOf(row.strip, row.active);
        strip.RegroupTabs();
        EXPECT_EQ(WordsOf(strip), row.expected) << row.name;
        EXPECT_EQ(ActiveTitle(strip), row.expected_active) << row.name;
    }
}

TEST_F(WindowTabsTest, ATabJoinsOnlyAGroupThatExistsAndNeverWhilePinned) {
    struct Row {
        const char* name;
        std::string strip;
        size_t active;
        size_t index;
        int32_t group;
        bool expected_result;
        std::string expected;
        std::string expected_active;
    };
    // Joining also regroups: D moves from 3 to 1, behind A. When the joining tab stands in front
    // of the group it becomes the first member, so C comes to A and not A to C. Group 0 means
    // leaving, which is accepted for a pinned tab too, while a refused call changes nothing.
    const Row rows[] = {
        {"joining brings the tab beside the group", "A/1 B C D", 3, 3, 1, true, "A/1 D/1 B C", "D"},
        {"joining a group behind the tab", "A B C/2", 0, 0, 2, true, "A/2 C/2 B", "A"},
        {"leaving a group moves nothing", "A/1 B/1 C", 1, 0, 0, true, "A B/1 C", "B"},
        {"a group no group has", "A B", 0, 1, 7, false, "A B", "A"},
        {"a pinned tab", "P* A/1", 0, 0, 1, false, "P* A/1", "P"},
        {"a pinned tab may leave no group it is not in", "P* A/1", 0, 0, 0, true, "P* A/1", "P"},
        {"an index outside the strip", "A/1 B", 0, 2, 1, false, "A/1 B", "A"},
    };
    for (const Row& row : rows) {
        WindowTabs strip = StripOf(row.strip, row.active);
        // The words only give the tabs their group ids. The groups themselves are listed here, so
        // 1 and 2 exist in each row and 7 in none.
        strip.groups = {{1, L"one", 0xE74856, false}, {2, L"two", 0xFFB900, false}};
        EXPECT_EQ(strip.SetTabGroup(row.index, row.group), row.expected_result) << row.name;
        EXPECT_EQ(WordsOf(strip), row.expected) << row.name;
        EXPECT_EQ(ActiveTitle(strip), row.expected_active) << row.name;
    }
}

TEST_F(WindowTabsTest, AReopenedTabsGroupIsFoundOrMadeAnew) {
    struct Row {
        const char* name;
        GroupSessionSnapshot saved;
        int32_t expected_id;
        size_t expected_groups;
        int32_t expected_next;
    };
    // The strip holds group 3 "Work" in 0x0078D4, collapsed, and would give out 5 next.
    const Row rows[] = {
        {"the same group again, expanded", {3, L"Work", 0x0078D4, false}, 3, 1, 5},
        {"renamed meanwhile: a new group under the next id", {3, L"Play", 0x0078D4, false}, 5, 2, 6},
        {"recoloured meanwhile: a new group under the next id", {3, L"Work", 0xE74856, false}, 5, 2, 6},
        {"a free id is kept", {4, L"Work", 0x0078D4, true}, 4, 2, 5},
        {"an id above the next one raises it", {9, L"Old", 0x6CCB5F, false}, 9, 2, 10},
    };
    for (const Row& row : rows) {
        WindowTabs strip = StripOf("A/3 B");
        strip.groups = {{3, L"Work", 0x0078D4, true}};
        strip.next_group_id = 5;
        // A group is the same only if id, name and colour all agree. When id 3 is taken by a group
        // that differs, the saved one gets next_group_id, 5, which then goes to 6. The free id 4
        // is kept and 5 remains next, but 9 raises the next id to 10, so that it is not given out
        // twice.
        const int32_t id = strip.EnsureGroup(row.saved);
        EXPECT_EQ(id, row.expected_id) << row.name;
        ASSERT_EQ(strip.groups.size(), row.expected_groups) << row.name;
        EXPECT_EQ(strip.next_group_id, row.expected_next) << row.name;
        // The last entry is right in both cases: a group that was found is the only one, and a new
        // one is appended.
        const TabGroup& group = strip.groups.back();
        EXPECT_EQ(group.id, row.expected_id) << row.name;
        EXPECT_EQ(group.name, row.saved.name) << row.name;
        EXPECT_EQ(group.color, row.saved.color) << row.name;
        // The first row finds a collapsed group and the fourth is saved as collapsed, yet both
        // must end up expanded.
        EXPECT_FALSE(group.collapsed) << row.name;
    }
}

}  // namespace
}  // namespace quorl::app

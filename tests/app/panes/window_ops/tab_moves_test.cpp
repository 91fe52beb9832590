// Layout tabs and panes moving between window states without windows: the scale of the scroll
// offsets, the refusals, where an inserted tab lands, dropped and torn-off panes and their way back,
// finding a window's state, and every reference the source keeps into a tab that leaves it.

#include "app/panes/window_ops/tab_moves.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/panes/window_ops/active_tab.h"
#include "app/window/app_state.h"
#include "app/index_clients/window_ops/content_selection.h"
#include "app/panes/pane_layout.h"
#include "app/panes/window_ops/tab_drag_state.h"
#include "app/window/window_registry.h"
#include "app/index_clients/content_result_store.h"
#include "tests/support/text.h"

namespace quorl {
namespace {

// The three-pane case must stay on preset 3: the tear-off test expects that number in the slot and
// the shape VPHPP, one pane on the left and two stacked on the right. Any count outside one to
// three falls through to preset 4, which the tests use for a tab of four panes.
int32_t PresetFor(size_t panes) {
    switch (panes) {
        case 1:
            return 0;
        case 2:
            return 1;
        case 3:
            return 3;
        default:
            return 4;
    }
}

// Appends a layout tab of `panes` panes at This PC (which loads nothing when shown), shown by the
// preset for their count; in group `group` (made in the window when missing) and pinned when asked.
app::LayoutTab& AddTab(AppState& state, size_t panes, int32_t group = 0, bool pinned = false) {
    auto tab = std::make_unique<app::LayoutTab>();
    std::vector<app::Pane*> shown;
    for (size_t i = 0; i < panes; ++i) {
        // The tab owns its panes through unique_ptr while the layout tree is built from their raw
        // addresses. Growing the vector moves the owners and not the panes, so addresses gathered
        // early in the loop still hold when the tree is built after it.
        tab->panes.push_back(std::make_unique<app::Pane>());
        shown.push_back(tab->panes.back().get());
    }
    tab->layout_kind = PresetFor(panes);
    tab->layout_root = app::BuildPresetLayout(tab->layout_kind, shown);
    tab->group_id = group;
    tab->pinned = pinned;
    // Group 0 stands for no group, so no entry is made for it. A second tab of the same group
    // finds the entry of the first and adds none.
    if (group != 0 && std::none_of(state.tabs.groups.begin(), state.tabs.groups.end(),
                                   [group](const app::TabGroup& g) { return g.id == group; })) {
        state.tabs.groups.push_back({group, L"group", 0x4CC2FF, false});
        // Keeps the next id above the ids given by hand: after group 7 it is at least 8, so a
        // group numbered from this counter later does not collide with one of these.
        state.tabs.next_group_id = std::max(state.tabs.next_group_id, group + 1);
    }
    state.tabs.tabs.push_back(std::move(tab));
    // The reference is to the heap object and not to the strip's slot, so it stays good while the
    // strip grows and after the tab has moved to another window. The tests rely on this when they
    // compare addresses to show that the very same tab arrived.
    return *state.tabs.tabs.back();
}

// Writing the index does not touch the window's pane pointers; SyncActiveTab brings them in line
// with the chosen tab. The index must name an existing tab when this is called.
void Activate(AppState& state, size_t index) {
    state.tabs.active_tab = index;
    SyncActiveTab(state);
}

// Tabs given as letters: a leading '*' pins the tab, a digit after '/' puts it in that group.
// Returns the tabs in order.
std::vector<app::LayoutTab*> FillStrip(AppState& state, const std::vector<std::string>& names) {
    // Destroys the tabs of the row or pass before, so pointers and references taken from the strip
    // earlier must not be followed after this call. The scale and the other members of the state
    // are left as they were.
    state.tabs.tabs.clear();
    state.tabs.groups.clear();
    std::vector<app::LayoutTab*> made;
    for (const std::string& given : names) {
        std::string name = given;
        // The letter itself is stored nowhere; it only makes the tables readable. "*P" gives a
        // pinned tab in no group, "C/1" an unpinned one in group 1 and "M/7" one in group 7.
        const bool pinned = !name.empty() && name[0] == '*';
        if (pinned) name.erase(0, 1);
        int32_t group = 0;
        // Everything after the slash is read as the number, so a slash must be followed by digits;
        // std::stoi throws otherwise.
        if (const size_t slash = name.find('/'); slash != std::string::npos) group = std::stoi(name.substr(slash + 1));
        made.push_back(&AddTab(state, 1, group, pinned));
    }
    // An empty list leaves a strip without tabs, where no index could be made active. With at
    // least one name the first tab becomes active, which also replaces the pane pointers left over
    // from the cleared strip.
    if (!state.tabs.tabs.empty()) Activate(state, 0);
    return made;
}

// Compares addresses and never follows the pointer that is looked for. A tab that is not in the
// strip gives SIZE_MAX, which no valid position can equal.
size_t IndexOf(const AppState& state, const app::LayoutTab* tab) {
    for (size_t i = 0; i < state.tabs.tabs.size(); ++i) {
        if (state.tabs.tabs[i].get() == tab) return i;
    }
    return SIZE_MAX;
}

// The text writes the tree from the root down, each split before its two sides: P is a pane, V a
// split side by side, H a split one above the other. "VPHPP" is thus a pane on the left and, on
// the right, a split holding two stacked panes.
std::string Text(const app::LayoutTab& tab) { return test::Narrow(app::LayoutText(tab.layout_root.get())); }

// The ratios come in the order in which the splits stand in the layout text, so for "VPHPP" the
// first belongs to the root and the second to the split on the right.
std::vector<float> Ratios(const app::LayoutTab& tab) {
    std::vector<float> ratios;
    app::CollectSplitRatios(tab.layout_root.get(), ratios);
    return ratios;
}

// GoogleTest builds a new fixture for each test, but the rows of a table inside one test work on
// the same two states, so each row has to set up what it depends on.
class TabMovesTest : public ::testing::Test {
protected:
    AppState source_;
    // Built from the shared part of source_, so the two behave as two windows of one process and
    // see the same window registry. The declaration order matters: source_ must be constructed
    // before target_ can take its shared part, and it is destroyed after it.
    AppState target_{source_.shared};
};

TEST_F(TabMovesTest, ScalingAMovedTabMultipliesBothScrollOffsetsOfEveryPane) {
    // The factor is what the offsets are expected to be multiplied by. With 1.5 an offset of 200
    // becomes 300 and one of 10 becomes 15; a ratio of zero or below counts as no ratio and leaves
    // 200 and 10 as they are. The ratios are exact in binary, so a float ratio and a double factor
    // give equal products.
    const struct {
        const char* name;
        float ratio;
        double factor;
    } rows[] = {
        {"a larger scale", 1.5f, 1.5}, {"a smaller scale", 0.5f, 0.5}, {"the same scale", 1.0f, 1.0},
        {"no ratio", 0.0f, 1.0},       {"a negative ratio", -2.0f, 1.0},
    };
    for (const auto& row : rows) {
        // Each row scales a tab of its own; scaling one tab again and again would multiply the
        // factors of the rows together.
        app::LayoutTab& tab = AddTab(source_, 2);
        tab.panes[0]->scroll_y = 200.0;
        tab.panes[0]->scroll_x = 10.0;
        tab.panes[1]->scroll_y = 64.0;
        tab.panes[1]->scroll_x = 4.0;
        // Gets a value of its own because it must come through unscaled: it is kept in DIP, which
        // do not depend on the window's scale.
        tab.panes[1]->column_state.column_scroll = 40.0f;
        tab.ScalePaneScroll(row.ratio);
        EXPECT_DOUBLE_EQ(tab.panes[0]->scroll_y, 200.0 * row.factor) << row.name;
        EXPECT_DOUBLE_EQ(tab.panes[0]->scroll_x, 10.0 * row.factor) << row.name;
        EXPECT_DOUBLE_EQ(tab.panes[1]->scroll_y, 64.0 * row.factor) << row.name;
        EXPECT_DOUBLE_EQ(tab.panes[1]->scroll_x, 4.0 * row.factor) << row.name;
        EXPECT_FLOAT_EQ(tab.panes[1]->column_state.column_scroll, 40.0f) << row.name << ": the strip scrolls in DIP";
    }
}

TEST_F(TabMovesTest, AMovedTabTakesTheTargetsScale) {
    // The expected factor is the target's scale divided by the source's: from 1.0 to 1.5 the
    // offsets 200 and 10 become 300 and 15, from 2.0 to 1.0 they become 100 and 5. A scale of zero
    // or below on either side counts as unknown, and then the offsets are kept instead of being
    // divided by or multiplied with it.
    const struct {
        const char* name;
        float from;
        float to;
        double factor;
    } rows[] = {
        {"100 % to 150 %", 1.0f, 1.5f, 1.5},
        {"equal scales", 1.5f, 1.5f, 1.0},
        {"200 % to 100 %", 2.0f, 1.0f, 0.5},
        {"the source's scale is not known", 0.0f, 1.5f, 1.0},
        {"the target's scale is not known", 1.0f, -1.0f, 1.0},
    };
    for (const auto& row : rows) {
        // K stays behind, so the move leaves the source with a tab and is not refused for taking
        // its last one.
        FillStrip(source_, {"K"});
        FillStrip(target_, {"A"});
        app::LayoutTab& moved = AddTab(source_, 2);
        for (const auto& pane : moved.panes) {
            pane->scroll_y = 200.0;
            pane->scroll_x = 10.0;
            pane->column_state.column_scroll = 40.0f;
        }
        // Both scales are written for every row, since refilling the strips does not reset them
        // and the values of the previous row would still apply.
        source_.dpiScale = row.from;
        target_.dpiScale = row.to;
        ASSERT_TRUE(MoveTabToWindow(source_, 1, target_, 1, false)) << row.name;
        // The moved tab is shown in the target right away. The reference still names it because
        // ownership changes hands without a new tab being made.
        ASSERT_EQ(target_.tabs.ActiveTab(), &moved) << row.name;
        for (const auto& pane : moved.panes) {
            EXPECT_DOUBLE_EQ(pane->scroll_y, 200.0 * row.factor) << row.name;
            EXPECT_DOUBLE_EQ(pane->scroll_x, 10.0 * row.factor) << row.name;
            EXPECT_FLOAT_EQ(pane->column_state.column_scroll, 40.0f) << row.name;
        }
    }
}

// The last argument of the move functions says whether the source may be left without a tab. With
// false a window's only tab is refused, with true it goes and the source stays behind empty.
TEST_F(TabMovesTest, TheOnlyTabOfAWindowMovesOnlyWhenTheLastMayGo) {
    FillStrip(target_, {"A", "B"});
    source_.tabs.tabs.clear();
    app::LayoutTab& only = AddTab(source_, 2);
    Activate(source_, 0);
    // Kept as an address to compare on both sides: it must still be the source's focused pane
    // after the refusals and the target's after the move that succeeds.
    app::Pane* const focused = source_.activePane;
    app::LayoutTab& a = *target_.tabs.tabs[0];
    // The plan itself could be carried out: the target tab has one pane and would get two more,
    // which makes three. The refusal therefore rests on the tab being the only one of its window.
    app::SplitDropPlan plan;
    plan.layout_kind = app::kCustomLayoutKind;
    plan.target_pane = a.panes[0].get();
    plan.zone = app::kDropLeft;

    EXPECT_FALSE(MoveTabToWindow(source_, 0, target_, 0, false));
    EXPECT_FALSE(DropTabPanesInto(source_, 0, target_, plan, false));
    // A refusal has to come before anything is taken apart, so the strip, the focus and the target
    // are all checked for being untouched.
    ASSERT_EQ(source_.tabs.tabs.size(), 1u);
    EXPECT_EQ(source_.tabs.tabs[0].get(), &only);
    EXPECT_EQ(source_.activePane, focused);
    EXPECT_EQ(target_.tabs.tabs.size(), 2u);
    EXPECT_EQ(target_.tabs.active_tab, 0u);
    EXPECT_EQ(Text(a), "P") << "the target tab took no pane";

    ASSERT_TRUE(MoveTabToWindow(source_, 0, target_, 1, true));
    EXPECT_TRUE(source_.tabs.tabs.empty());
    // With no tab left there is no pane to point at. A pointer left here would lead to a pane that
    // now belongs to the other window.
    EXPECT_EQ(source_.activePane, nullptr);
    EXPECT_EQ(source_.secondPane, nullptr);
    ASSERT_EQ(target_.tabs.tabs.size(), 3u);
    // Position 1 lies between A and B, so the strip is now A, the moved tab, B.
    EXPECT_EQ(target_.tabs.tabs[1].get(), &only);
    EXPECT_EQ(target_.tabs.active_tab, 1u);
    EXPECT_EQ(target_.activePane, focused) << "the tab keeps its focused pane";
}

TEST_F(TabMovesTest, RefusedMovesChangeNothing) {
    const struct {
        const char* name;
        bool same_window;
        // Index 2 is the first one past a strip of two tabs, whose places are 0 and 1.
        uint64_t index;
    } rows[] = {
        {"a window moved onto itself", true, 0},
        {"an index past the strip", false, 2},
    };
    for (const auto& row : rows) {
        const std::vector<app::LayoutTab*> tabs = FillStrip(source_, {"X", "Y"});
        FillStrip(target_, {"A"});
        // In the first row source and target are one and the same state, so the plan and the
        // serial below name a tab of the source itself, and index 0 would mean dropping a tab onto
        // its own pane.
        AppState& target = row.same_window ? source_ : target_;
        app::SplitDropPlan plan;
        plan.layout_kind = app::kCustomLayoutKind;
        plan.target_pane = target.tabs.tabs[0]->panes[0].get();
        plan.zone = app::kDropRight;
        app::DetachedPaneSlot slot;
        // Two panes in the text fit a home tab that shows one and would get one back. The slot's
        // size therefore gives no ground for refusal, which leaves the window or the index as the
        // reason.
        slot.layout_text = L"VPP";
        slot.ratios = {0.5f};
        // The three calls pass true for emptying the source, so the rule about the last tab cannot
        // be what refuses them.
        EXPECT_FALSE(MoveTabToWindow(source_, row.index, target, 0, true)) << row.name;
        EXPECT_FALSE(DropTabPanesInto(source_, row.index, target, plan, true)) << row.name;
        EXPECT_FALSE(ReinsertTornPane(source_, row.index, target, target.tabs.tabs[0]->serial, slot, true)) << row.name;
        ASSERT_EQ(source_.tabs.tabs.size(), 2u) << row.name;
        EXPECT_EQ(source_.tabs.tabs[0].get(), tabs[0]) << row.name;
        EXPECT_EQ(source_.tabs.tabs[1].get(), tabs[1]) << row.name;
        EXPECT_EQ(target_.tabs.tabs.size(), 1u) << row.name;
        EXPECT_EQ(Text(*target.tabs.tabs[0]), "P") << row.name;
    }
}

TEST_F(TabMovesTest, AnInsertedTabLandsBehindPinnedTabsAndAGroupAndLeavesItsOwnGroup) {
    // The asked position is corrected in these ways. Position 3 in A, B/1, C/1, D/1, E falls
    // between C and D, so the tab goes behind D, to 4. Position 2 before the group's last tab
    // becomes 3 for the same reason. An unpinned tab asked for at 0 goes behind the two pinned
    // ones, to 2. Position 9 is cut to the end, 2, and a pinned tab asked for at 3 comes forward
    // to 1, right behind the pinned tab there.
    const struct {
        const char* name;
        std::vector<std::string> target;
        bool pinned;
        uint64_t position;
        size_t expected;
    } rows[] = {
        {"inside another window's group", {"A", "B/1", "C/1", "D/1", "E"}, false, 3, 4},
        {"at the group's last tab", {"A", "B/1", "C/1"}, false, 2, 3},
        {"among the pinned tabs", {"*P", "*Q", "A"}, false, 0, 2},
        {"past the end", {"A", "B"}, false, 9, 2},
        {"a pinned tab past the pinned ones", {"*P", "A", "B"}, true, 3, 1},
    };
    for (const auto& row : rows) {
        // The moved tab was alone in group 7 of its window; a pinned one stands in front.
        const std::vector<app::LayoutTab*> tabs = FillStrip(source_, row.pinned ? std::vector<std::string>{"*M", "K"}
                                                                                : std::vector<std::string>{"K", "M/7"});
        // Follows the order given to the source above: the pinned M is first, the unpinned M of
        // group 7 is second. In both cases K remains in the source.
        const uint64_t from = row.pinned ? 0 : 1;
        app::LayoutTab& moved = *tabs[from];
        FillStrip(target_, row.target);
        // Counted before and after the move, so that a moved tab drawn into the group, or a tab of
        // the group pushed out of it, shows up as a changed number.
        const size_t grouped_before = static_cast<size_t>(
            std::count_if(target_.tabs.tabs.begin(), target_.tabs.tabs.end(),
                          [](const std::unique_ptr<app::LayoutTab>& tab) { return tab->group_id == 1; }));

        ASSERT_TRUE(MoveTabToWindow(source_, from, target_, row.position, false)) << row.name;
        EXPECT_EQ(IndexOf(target_, &moved), row.expected) << row.name;
        EXPECT_EQ(target_.tabs.ActiveTab(), &moved) << row.name;
        EXPECT_EQ(moved.group_id, 0) << row.name << ": out of any group";
        EXPECT_EQ(moved.pinned, row.pinned) << row.name;
        const size_t grouped_after = static_cast<size_t>(
            std::count_if(target_.tabs.tabs.begin(), target_.tabs.tabs.end(),
                          [](const std::unique_ptr<app::LayoutTab>& tab) { return tab->group_id == 1; }));
        EXPECT_EQ(grouped_after, grouped_before) << row.name;
        // It is enough to compare neighbours: if a pinned tab stood anywhere behind an unpinned
        // one, some pair side by side would have the unpinned tab first.
        for (size_t i = 1; i < target_.tabs.tabs.size(); ++i) {
            EXPECT_FALSE(target_.tabs.tabs[i]->pinned && !target_.tabs.tabs[i - 1]->pinned)
                << row.name << ": the pinned tabs stay in front";
        }
        // In the pinned row the source has no group to begin with, so this line tells something
        // only for the rows with M in group 7.
        EXPECT_TRUE(source_.tabs.groups.empty()) << row.name << ": the group the tab was alone in is gone";
        EXPECT_EQ(source_.tabs.tabs.size(), 1u) << row.name;
    }
}

// Covers both ways the active index can be affected. When the active tab itself leaves from the
// end, C out of A, B, C, the tab before it takes over. When a tab in front of the active one
// leaves, the index has to drop by one so that it still names the same tab.
TEST_F(TabMovesTest, TheSourceComesBackToANeighbourOfTheTabThatLeft) {
    const std::vector<app::LayoutTab*> tabs = FillStrip(source_, {"A", "B", "C"});
    FillStrip(target_, {"X"});
    Activate(source_, 2);
    ASSERT_TRUE(MoveTabToWindow(source_, 2, target_, 1, false));
    EXPECT_EQ(source_.tabs.ActiveTab(), tabs[1]);
    // The pane pointer has to follow the tab, or the window would still work on a pane that the
    // target owns.
    EXPECT_EQ(source_.activePane, tabs[1]->panes[0].get());
    Activate(source_, 1);
    // Only A and B are left here and B is active at 1. With A gone B stands at 0, so an index left
    // at 1 would lie past the strip.
    ASSERT_TRUE(MoveTabToWindow(source_, 0, target_, 1, false));
    EXPECT_EQ(source_.tabs.ActiveTab(), tabs[1]) << "the active tab stays active";
}

TEST_F(TabMovesTest, ATornOffPaneGoesBackToItsSlotWithTheFormerRatios) {
    // The target holds a tab of three panes: one on the left, two stacked on the right.
    FillStrip(target_, {"K"});
    app::LayoutTab& home = AddTab(target_, 3);
    // The two ratios differ from each other, so a restore that swaps them or gives both splits one
    // value is noticed.
    home.layout_root->ratio = 0.3f;
    home.layout_root->second->ratio = 0.7f;
    Activate(target_, 1);
    // The order is the left pane, then the two stacked ones, as in "VPHPP". Entry 1 is therefore
    // the first pane of the split on the right.
    const std::vector<app::Pane*> panes = ListLayoutPanes(home);
    ASSERT_EQ(panes.size(), 3u);
    ASSERT_EQ(Text(home), "VPHPP");

    app::DetachedPaneSlot slot;
    // The call puts the pane into a new tab of the same window, makes that tab active and writes
    // into the slot what is needed to undo this. It returns the new tab's index together with
    // whether it was done.
    const auto [index, torn] = DetachPaneToTab(target_, panes[1], slot);
    ASSERT_TRUE(torn);
    EXPECT_EQ(index, 2u) << "right of the tab it came from";
    EXPECT_EQ(target_.tabs.active_tab, 2u);
    EXPECT_EQ(target_.activePane, panes[1]);
    // The split on the right has lost one of its two sides, so the pane that is left takes the
    // place of the whole split: "VPHPP" becomes "VPP".
    EXPECT_EQ(Text(home), "VPP");
    // The slot describes the tab as it was before the pane left: the pane's place in the list, the
    // preset number, the layout text and both ratios. None of these could be read from the tab
    // afterwards, since it now has one split and one ratio less.
    EXPECT_EQ(slot.index, 1u);
    EXPECT_EQ(slot.layout_kind, 3u);
    EXPECT_EQ(test::Narrow(slot.layout_text), "VPHPP");
    EXPECT_EQ(slot.ratios, (std::vector<float>{0.3f, 0.7f}));

    // The torn-off tab goes to a window of its own, as the tear-off does.
    FillStrip(source_, {"S"});
    // The fixture's names are turned round for this step: the window with the home tab gives and
    // source_ receives. The pane then comes back by the usual way, from source_ to target_.
    ASSERT_TRUE(MoveTabToWindow(target_, 2, source_, 1, false));
    ASSERT_EQ(source_.activePane, panes[1]);

    // The home tab is looked up by its serial, because its index may change while the pane is
    // away. The tab S stays in the source, so false is enough for the last argument.
    ASSERT_TRUE(ReinsertTornPane(source_, 1, target_, home.serial, slot, false));
    EXPECT_EQ(source_.tabs.tabs.size(), 1u);
    EXPECT_EQ(Text(home), "VPHPP");
    // Compared for exact equality, because the ratios are stored and put back without any
    // arithmetic on them.
    EXPECT_EQ(Ratios(home), (std::vector<float>{0.3f, 0.7f}));
    EXPECT_EQ(ListLayoutPanes(home), panes) << "the pane is back at its place";
    EXPECT_EQ(target_.tabs.ActiveTab(), &home);
    EXPECT_EQ(target_.activePane, panes[1]);
}

TEST_F(TabMovesTest, APutBackAfterItsTabClosedIsRefused) {
    FillStrip(target_, {"K"});
    app::LayoutTab& home = AddTab(target_, 2);
    Activate(target_, 1);
    app::Pane* const pane = ListLayoutPanes(home)[1];
    // Read while the tab exists: the reference home is dead once the tab is removed below, and the
    // serial is all that still names it.
    const uint64_t serial = home.serial;
    app::DetachedPaneSlot slot;
    ASSERT_TRUE(DetachPaneToTab(target_, pane, slot).second);
    // Leaves S at 0, so the torn-off tab stands at 1 in the source for the rest of the test.
    FillStrip(source_, {"S"});
    ASSERT_TRUE(MoveTabToWindow(target_, 2, source_, 1, false));
    app::LayoutTab* const torn = source_.tabs.tabs[1].get();

    // The strip is K and the home tab at this point, as the torn-off tab has already moved away;
    // index 1 is the home tab.
    target_.tabs.RemoveTab(1);
    ASSERT_EQ(target_.tabs.tabs.size(), 1u);
    // The removal was done on the strip directly, so the window's pane pointers are brought in
    // line with the tab that is now active before the state is used again.
    SyncActiveTab(target_);
    // No tab of the target has this serial any more. The refusal must leave the torn-off tab with
    // its pane in the source, or the pane would be left without an owner or a place to be shown.
    EXPECT_FALSE(ReinsertTornPane(source_, 1, target_, serial, slot, false));
    ASSERT_EQ(source_.tabs.tabs.size(), 2u);
    EXPECT_EQ(source_.tabs.tabs[1].get(), torn) << "the tab stays where it is";
    EXPECT_EQ(torn->panes[0].get(), pane);
    EXPECT_EQ(target_.tabs.tabs.size(), 1u);
    EXPECT_EQ(Text(*target_.tabs.tabs[0]), "P");

    // A slot the tab no longer fits is refused the same way.
    app::LayoutTab& other = AddTab(target_, 1);
    app::DetachedPaneSlot stale = slot;
    // This time the tab is found, but the text calls for three panes, while the tab has one and
    // would get one back. Two panes cannot fill "VPHPP", so the slot no longer matches.
    stale.layout_text = L"VPHPP";
    EXPECT_FALSE(ReinsertTornPane(source_, 1, target_, other.serial, stale, false));
    EXPECT_EQ(source_.tabs.tabs.size(), 2u);
    EXPECT_EQ(Text(other), "P");
}

TEST_F(TabMovesTest, DroppedPanesJoinTheTargetTabAndGoBackWhereTheyWereWhenTornOff) {
    FillStrip(source_, {"K"});
    app::LayoutTab& dropped = AddTab(source_, 1);
    // The address of the pane is kept because the tab around it does not survive the drop as a tab
    // of the source. The pane object itself changes owner and can be recognised by this address.
    app::Pane* const arriving = dropped.panes[0].get();
    Activate(source_, 1);
    FillStrip(target_, {"A"});
    app::LayoutTab& joined = *target_.tabs.tabs[0];
    app::Pane* const staying = joined.panes[0].get();

    app::SplitDropPlan plan;
    plan.layout_kind = app::kCustomLayoutKind;
    plan.target_pane = staying;
    // Dropping on the left puts the arriving pane in front of the staying one; the order of the
    // list below depends on this.
    plan.zone = app::kDropLeft;
    ASSERT_TRUE(DropTabPanesInto(source_, 1, target_, plan, false));
    ASSERT_EQ(source_.tabs.tabs.size(), 1u);
    // The dropped tab was the active one, so the source falls back to K and its pane.
    EXPECT_EQ(source_.activePane, source_.tabs.tabs[0]->panes[0].get());
    ASSERT_EQ(target_.tabs.tabs.size(), 1u);
    EXPECT_EQ(Text(joined), "VPP");
    EXPECT_EQ(ListLayoutPanes(joined), (std::vector<app::Pane*>{arriving, staying}));
    EXPECT_EQ(target_.activePane, arriving) << "the dropped pane has the focus";

    // Changed after the drop, so the ratio found at the end can come only from what the slot
    // recorded when the pane was torn off.
    joined.layout_root->ratio = 0.35f;
    app::DetachedPaneSlot slot;
    const auto [index, torn] = DetachPaneToTab(target_, arriving, slot);
    ASSERT_TRUE(torn);
    EXPECT_EQ(Text(joined), "P");
    // Uses the index returned by the tear-off. The joined tab stays in the target, so this move
    // does not take the target's last tab.
    ASSERT_TRUE(MoveTabToWindow(target_, index, source_, 1, false));
    ASSERT_TRUE(ReinsertTornPane(source_, 1, target_, joined.serial, slot, false));
    EXPECT_EQ(Text(joined), "VPP");
    EXPECT_EQ(Ratios(joined), (std::vector<float>{0.35f}));
    EXPECT_EQ(ListLayoutPanes(joined), (std::vector<app::Pane*>{arriving, staying}));
    EXPECT_EQ(source_.tabs.tabs.size(), 1u);

    // Into a tab that already shows four panes nothing fits.
    app::LayoutTab& extra = AddTab(source_, 1);
    app::LayoutTab& full = AddTab(target_, 4);
    Activate(target_, 1);
    // The kind and the zone are kept from the first drop and only the pane is replaced. The tab
    // already shows four panes and a fifth would have to fit, which is refused although source,
    // index and zone are all good.
    plan.target_pane = full.panes[0].get();
    EXPECT_FALSE(DropTabPanesInto(source_, 1, target_, plan, false));
    EXPECT_EQ(source_.tabs.tabs[1].get(), &extra);
    EXPECT_EQ(ListLayoutPanes(full).size(), 4u);
}

TEST_F(TabMovesTest, APaneIsNotTornOffASettingsPageNorAloneFromItsTab) {
    const struct {
        const char* name;
        // Given to the first pane. The settings page is told by this path, and the empty path of
        // the last row leaves an ordinary pane, so there only the number of panes can be the
        // reason for the refusal.
        const wchar_t* first_path;
        bool tear_first;
        size_t panes;
    } rows[] = {
        {"the settings pane itself", L"quorl:settings", true, 2},
        {"beside the settings page in focus", L"quorl:settings", false, 2},
        {"a tab's only pane", L"", true, 1},
    };
    for (const auto& row : rows) {
        source_.tabs.tabs.clear();
        app::LayoutTab& tab = AddTab(source_, row.panes);
        tab.panes[0]->path = row.first_path;
        // The settings pane has the focus when the other pane is torn, and the other way round.
        tab.active_pane_index = row.tear_first ? static_cast<int32_t>(row.panes) - 1 : 0;
        Activate(source_, 0);
        // The second pane is reached for only where tear_first is false, which is a row with two
        // panes; the row with one pane never gets to index 1.
        app::Pane* const torn = row.tear_first ? tab.panes[0].get() : tab.panes[1].get();
        const std::string before = Text(tab);
        app::DetachedPaneSlot slot;
        const auto [index, done] = DetachPaneToTab(source_, torn, slot);
        EXPECT_FALSE(done) << row.name;
        EXPECT_EQ(index, 0u) << row.name;
        EXPECT_EQ(source_.tabs.tabs.size(), 1u) << row.name;
        EXPECT_EQ(Text(tab), before) << row.name;
        EXPECT_EQ(tab.panes.size(), row.panes) << row.name;
    }
    app::DetachedPaneSlot slot;
    // A null pane is a permitted argument and is answered with a refusal.
    EXPECT_FALSE(DetachPaneToTab(source_, nullptr, slot).second) << "without a pane";
}

// A handle that names no window; the registry only compares it.
HWND FakeWindow(uintptr_t value) { return reinterpret_cast<HWND>(value); }

TEST_F(TabMovesTest, AWindowsStateIsFoundThroughTheRegistryOfARegisteredWindow) {
    AppState loose{source_.shared};
    const HWND first = FakeWindow(0x7A10);
    const HWND second = FakeWindow(0x7A20);
    const HWND third = FakeWindow(0x7A30);
    // Takes the entries out again when the test ends. It is declared after the third state and so
    // destroyed before it, while the three states it refers to still exist.
    struct Registration {
        AppState& a;
        AppState& b;
        AppState& c;
        ~Registration() {
            // The handles are the keys of the registry, so both entries have to be removed before
            // the handles are set to null below.
            a.shared.windows.Unregister(a.hwnd);
            a.shared.windows.Unregister(b.hwnd);
            a.hwnd = b.hwnd = c.hwnd = nullptr;
        }
    } registration{source_, target_, loose};
    source_.hwnd = first;
    target_.hwnd = second;
    loose.hwnd = third;
    // Only two of the three are registered. The third state has a handle and shares the same
    // registry, but the registry holds no entry for it.
    source_.shared.windows.Register(first, &source_);
    source_.shared.windows.Register(second, &target_);

    EXPECT_EQ(FindWindowState(source_, second), &target_);
    EXPECT_EQ(FindWindowState(target_, first), &source_);
    EXPECT_EQ(FindWindowState(source_, first), &source_);
    // A state with this handle exists and is reachable from the test, yet only the registry's
    // entries count for a registered window.
    EXPECT_EQ(FindWindowState(source_, third), nullptr) << "a window the registry does not hold";
    EXPECT_EQ(FindWindowState(source_, nullptr), nullptr);
    // A window that is not registered knows only itself.
    EXPECT_EQ(FindWindowState(loose, third), &loose);
    // The registry shared by all three does hold this handle, but it is used only on behalf of a
    // window that is registered itself.
    EXPECT_EQ(FindWindowState(loose, second), nullptr);
    EXPECT_EQ(FindWindowState(loose, nullptr), nullptr);
    loose.hwnd = nullptr;
    EXPECT_EQ(FindWindowState(loose, second), nullptr) << "nor does a state without a window";
}

// What a window's state can keep of one layout tab: the tab, its panes and the nodes of its tree, as
// addresses to compare, and its index in the window's strip.
struct Reach {
    const app::LayoutTab* tab = nullptr;
    std::vector<const app::Pane*> panes;
    std::vector<const app::PaneLayoutNode*> nodes;
    size_t index = 0;
    // Read while the tab lives; the tab may be gone when the members are checked.
    uint64_t serial = 0;

    // A null pointer never counts as a reach. A member that was cleared to null is therefore
    // reported as free of the tab, whatever the list holds.
    bool HasPane(const app::Pane* pane) const {
        return pane != nullptr && std::find(panes.begin(), panes.end(), pane) != panes.end();
    }
    bool HasNode(const app::PaneLayoutNode* node) const {
        return node != nullptr && std::find(nodes.begin(), nodes.end(), node) != nodes.end();
    }
};

// Goes through the tree from the root and lists splits and leaves alike. A missing child ends the
// branch, so a leaf adds just itself and a null root adds nothing.
void CollectNodes(const app::PaneLayoutNode* node, std::vector<const app::PaneLayoutNode*>& nodes) {
    if (node == nullptr) return;
    nodes.push_back(node);
    CollectNodes(node->first.get(), nodes);
    CollectNodes(node->second.get(), nodes);
}

// Has to be called before the move. Afterwards the tab is no longer in the source's strip and may
// not exist at all, so the check compares only the values copied here.
Reach ReachOf(const AppState& state, const app::LayoutTab& tab) {
    Reach reach;
    reach.tab = &tab;
    for (const auto& pane : tab.panes) reach.panes.push_back(pane.get());
    CollectNodes(tab.layout_root.get(), reach.nodes);
    // The tab must still be in the strip: for a missing one the index would be SIZE_MAX, which
    // turns into -1 when it is made signed for the comparisons, and would match index members that
    // hold -1.
    reach.index = IndexOf(state, &tab);
    reach.serial = tab.serial;
    return reach;
}

// Points every member of the window's state that can refer to a layout tab or a pane at the tab: the
// pointers at its panes and tree, the index members at its place in the strip, and, when `places`,
// the members that name a pane of the active layout tab by its position there at position 1.
void PointEverythingAt(AppState& state, app::LayoutTab& tab, const app::LayoutTab& kept, bool places) {
    app::Pane* const pane = tab.panes.front().get();
    // With two panes this is a different pane from the first, so clearing that looks only at a
    // tab's first pane is noticed. With one pane both names mean the same pane.
    app::Pane* const last = tab.panes.back().get();
    const size_t index = IndexOf(state, &tab);

    state.flashedTab = &tab;
    state.paneHighlights[pane] = PaneHighlight{};
    // An entry for the tab that stays, so that emptying the whole map instead of removing the
    // moved tab's panes would fail the test.
    state.paneHighlights[kept.panes[0].get()] = PaneHighlight{};
    state.dividerNodes = {tab.layout_root.get()};
    SlowClick& slow = state.pointer.slowClick;
    slow.armed = true;
    slow.tabAtPress = pane;
    slow.rowTab = pane;
    slow.row = 2;
    EmptyPress& empty = state.pointer.empty;
    empty.pressed = true;
    empty.marqueeActive = true;
    empty.tabAtPress = pane;
    empty.doubleClickCandidate = pane;
    empty.marqueeTab = pane;
    empty.lastClickTab = last;
    empty.lastClickCandidate = last;
    state.pane_drag_armed = true;
    state.pane_drag_pane = pane;
    // A drag's target at the edge of the pane: the window is the one that drew it.
    TabDropTarget edge;
    edge.kind = app::kDropLeft;
    edge.plan.target_pane = pane;
    edge.plan.zone = app::kDropLeft;
    // The drag state is not part of the window's state but is reached through a function without a
    // window, so it is not reset with the state and the test has to clear it after every pass.
    ProcessTabDrag().drop_target = edge;
    pane->content_results = std::make_shared<index::ContentResultStore>();
    auto waiting = std::make_shared<PendingContentSelection>();
    // The selection waits for the store that the pane itself holds, as it would while results are
    // still to come; pane and store belong to each other here.
    waiting->store = pane->content_results;
    waiting->pane = pane;
    state.pendingContentSelection = waiting;
    WindowMergeRecord record;
    // The tab that stays is the second entry on purpose: after the move the test looks for it at
    // position 1, so the moved tab's entry has to be blanked in place and not erased. The cast is
    // needed because the record holds pointers to non-const tabs.
    record.movedTabs = {&tab, const_cast<app::LayoutTab*>(&kept)};
    state.mergeUndoRecords.push_back(record);

    // From here on the members name the tab by number and not by address. In this test it is 1, a
    // place that no longer exists once the source is down to one tab.
    state.pointer.tabClick.tab = static_cast<int64_t>(index);
    state.pointer.parts.tabPressed = true;
    state.pointer.parts.pressedTab = static_cast<int32_t>(index);
    state.tabStrip.order = {0, 1};
    state.fileDrop.springTab = static_cast<int32_t>(index);
    // This member keeps the serial and not the index, so the check compares it with the serial
    // too.
    state.backgroundTabOrigin = tab.serial;
    state.backgroundTabCount = 2;
    state.pointer.quickAccess.pressed = true;
    // The pressed entry names a tab by its index inside a path, here quorl:tab:1, so it goes stale
    // with the strip just as the plain index members do.
    state.pointer.quickAccess.path = L"quorl:tab:" + std::to_wstring(index);

    // These are set in both cases. When the moved tab is the active one they speak of its panes
    // and must be cleared; when it is not, they speak of the tab that stays and must come through
    // unchanged.
    state.pressedPaneSlot = 1;
    state.quickPreviewRow = 3;
    state.dropTargetPane = 1;
    state.dropTargetRow = 2;
    state.fileDrop.springRow = 2;
    state.column_divider_drag = true;
    state.column_drag_pane = 1;
    state.column_thumb_drag = true;
    state.pointer.row.pressed = true;
    state.pointer.row.deferredRow = 4;
    PartPress& parts = state.pointer.parts;
    parts.scrollbarDrag = true;
    parts.paneSplitterDrag = true;
    parts.splitterIndex = 0;
    parts.columnResize = true;
    parts.resizePane = 1;
    if (places) {
        state.hover.element = ui::ElementId::Item;
        state.hover.index = 2;
        state.hover.pane = 1;
        state.hover.row = 2;
        state.hover.row_pane = 1;
    } else {
        // The hover can name one thing only: here the tab itself.
        state.hover.element = ui::ElementId::Tab;
        state.hover.index = static_cast<int32_t>(index);
        state.hover.pane = -1;
    }
}

// The members of the window's state that still reach into the tab. Those that name a pane by its
// position in the active layout tab count when the tab was the active one (`was_active`).
std::vector<std::string> ReachingMembers(const AppState& state, const Reach& t, bool was_active) {
    // Collects names rather than a single yes or no, so a failure says which members were left
    // behind. A new member that can refer to a tab or a pane needs a line here, a value in
    // PointEverythingAt and its name in the expected list of the test.
    std::vector<std::string> found;
    const auto note = [&found](bool reaches, const char* member) {
        if (reaches) found.push_back(member);
    };
    note(state.flashedTab == t.tab, "flashedTab");
    note(t.HasPane(state.activePane), "activePane");
    note(t.HasPane(state.secondPane), "secondPane");
    note(std::any_of(state.paneHighlights.begin(), state.paneHighlights.end(),
                     [&t](const auto& entry) { return t.HasPane(entry.first); }),
         "paneHighlights");
    note(std::any_of(state.dividerNodes.begin(), state.dividerNodes.end(),
                     [&t](const app::PaneLayoutNode* node) { return t.HasNode(node); }),
         "dividerNodes");
    note(t.HasPane(state.pointer.slowClick.tabAtPress), "pointer.slowClick.tabAtPress");
    note(t.HasPane(state.pointer.slowClick.rowTab), "pointer.slowClick.rowTab");
    const EmptyPress& empty = state.pointer.empty;
    note(t.HasPane(empty.tabAtPress), "pointer.empty.tabAtPress");
    note(t.HasPane(empty.doubleClickCandidate), "pointer.empty.doubleClickCandidate");
    note(t.HasPane(empty.marqueeTab), "pointer.empty.marqueeTab");
    note(t.HasPane(empty.lastClickTab), "pointer.empty.lastClickTab");
    note(t.HasPane(empty.lastClickCandidate), "pointer.empty.lastClickCandidate");
    note(t.HasPane(state.pane_drag_pane), "pane_drag_pane");
    // Counted by the flag alone: a drag that stays armed after its pane was cleared is reported as
    // well.
    note(state.pane_drag_armed, "pane_drag_armed");
    note(t.HasPane(ProcessTabDrag().drop_target.plan.target_pane), "drag's drop_target.plan.target_pane");
    note(state.pendingContentSelection && t.HasPane(state.pendingContentSelection->pane), "pendingContentSelection");
    note(std::any_of(state.mergeUndoRecords.begin(), state.mergeUndoRecords.end(),
                     [&t](const WindowMergeRecord& record) {
                         return std::find(record.movedTabs.begin(), record.movedTabs.end(), t.tab) !=
                                record.movedTabs.end();
                     }),
         "mergeUndoRecords");

    // Made signed once, so that it can be compared with the index members of different widths,
    // which may also be negative.
    const auto index = static_cast<int64_t>(t.index);
    note(state.pointer.tabClick.tab == index, "pointer.tabClick.tab");
    note(state.pointer.parts.pressedTab == index, "pointer.parts.pressedTab");
    note(std::find(state.tabStrip.order.begin(), state.tabStrip.order.end(), index) != state.tabStrip.order.end(),
         "tabStrip.order");
    note(state.fileDrop.springTab == index, "fileDrop.springTab");
    note(state.backgroundTabOrigin == t.serial, "backgroundTabOrigin");
    note(state.pointer.quickAccess.path == L"quorl:tab:" + std::to_wstring(t.index), "pointer.quickAccess.path");
    note(state.hover.element == ui::ElementId::Tab && state.hover.index == index, "hover (tab)");

    // For these members a flag that is set or a number of zero or more counts as still referring
    // to a pane, and a negative number means none. They hold no tab of their own, so they say
    // something about the moved tab only if it was the active one.
    if (was_active) {
        note(state.pressedPaneSlot >= 0, "pressedPaneSlot");
        note(state.quickPreviewRow >= 0, "quickPreviewRow");
        note(state.dropTargetPane >= 0 || state.dropTargetRow >= 0, "dropTargetPane/Row");
        note(state.fileDrop.springRow >= 0, "fileDrop.springRow");
        note(state.column_divider_drag || state.column_drag_pane >= 0 || state.column_thumb_drag,
             "column view drags");
        note(state.pointer.row.pressed || state.pointer.row.deferredRow >= 0, "pointer.row");
        const PartPress& parts = state.pointer.parts;
        note(parts.scrollbarDrag || parts.horizontalScrollbarDrag || parts.paneSplitterDrag ||
                 parts.splitterIndex >= 0 || parts.columnResize || parts.resizePane >= 0,
             "pointer.parts (pane bars, dividers, columns)");
        note(state.hover.pane >= 0 || state.hover.row >= 0 || state.hover.row_pane >= 0, "hover (pane)");
        note(state.rename.row >= 0, "rename");
        note(state.omnibar.shown, "omnibar");
        note(state.filterEdit.open, "filterEdit");
        note(state.quickPreview.IsOpen(), "quickPreview");
    }
    return found;
}

// An empty list gives an empty text, so comparing with "" passes when nothing is left over and
// otherwise prints the names of the members that are.
std::string Joined(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
    return text;
}

TEST_F(TabMovesTest, AfterEachMoveNoReferenceOfTheSourceReachesIntoTheMovedTab) {
    enum class Move { kToWindow, kPanesInto, kPutBack, kTakeOut };
    const struct {
        const char* name;
        Move move;
    } moves[] = {
        {"MoveTabToWindow", Move::kToWindow},
        {"DropTabPanesInto", Move::kPanesInto},
        {"ReinsertTornPane", Move::kPutBack},
        {"TakeTabForMerge", Move::kTakeOut},
    };
    for (const auto& move : moves) {
        // The inactive case is needed besides the active one: it shows that clearing goes no
        // further than the moved tab and spares what belongs to the tab on screen.
        for (const bool active : {true, false}) {
            SCOPED_TRACE(std::string(move.name) + (active ? ", the active tab" : ", another tab"));
            // The same source serves all eight passes. These members may still hold addresses of
            // tabs from the pass before, which FillStrip destroys, and a new tab could be given
            // the same address and be taken for an old one.
            source_.mergeUndoRecords.clear();
            source_.paneHighlights.clear();
            source_.dividerNodes.clear();
            source_.flashedTab = nullptr;
            FillStrip(target_, {"A"});
            FillStrip(source_, {"K"});
            app::LayoutTab& kept = *source_.tabs.tabs[0];
            app::LayoutTab* moved = nullptr;
            app::DetachedPaneSlot slot;
            uint64_t home = 0;
            if (move.move == Move::kPutBack) {
                // The tab to move is a pane torn off a tab of the target.
                app::LayoutTab& holder = AddTab(target_, 2);
                home = holder.serial;
                Activate(target_, 1);
                // The second pane of the holder is torn off into a tab at index 2 of the target
                // and then moved next to K, so the source gets a tab that has a slot to go back
                // to.
                const auto [index, torn] = DetachPaneToTab(target_, ListLayoutPanes(holder)[1], slot);
                ASSERT_TRUE(torn);
                ASSERT_TRUE(MoveTabToWindow(target_, index, source_, 1, false));
                moved = source_.tabs.tabs[1].get();
            } else {
                // A single pane is enough for the drop, where the target tab then shows two. The
                // other moves use two panes, so references to the first and to the last pane are
                // told apart.
                moved = &AddTab(source_, move.move == Move::kPanesInto ? 1 : 2);
            }
            // In every branch K stands at 0 and the tab to move at 1, which is why the calls below
            // can all use index 1.
            Activate(source_, active ? 1 : 0);
            app::Pane* const kept_focus = source_.activePane;
            PointEverythingAt(source_, *moved, kept, active);
            // Taken between setting the references and moving the tab, the last moment at which
            // tab, panes and tree can be read in the source.
            const Reach reach = ReachOf(source_, *moved);
            // Every member the check walks refers to the tab before the move, so that the check
            // after it shows each one cleared.
            std::vector<std::string> expected = {
                "flashedTab", "paneHighlights", "dividerNodes", "pointer.slowClick.tabAtPress",
                "pointer.slowClick.rowTab", "pointer.empty.tabAtPress", "pointer.empty.doubleClickCandidate",
                "pointer.empty.marqueeTab", "pointer.empty.lastClickTab", "pointer.empty.lastClickCandidate",
                "pane_drag_pane", "pane_drag_armed", "drag's drop_target.plan.target_pane",
                "pendingContentSelection", "mergeUndoRecords", "pointer.tabClick.tab", "pointer.parts.pressedTab",
                "tabStrip.order", "fileDrop.springTab", "backgroundTabOrigin", "pointer.quickAccess.path"};
            // The list has to match what PointEverythingAt sets: with the active tab the hover
            // names a pane, with the other it names the tab itself, so only one of the two hover
            // entries is expected.
            if (active) {
                for (const char* member :
                     {"activePane", "pressedPaneSlot", "quickPreviewRow", "dropTargetPane/Row", "fileDrop.springRow",
                      "column view drags", "pointer.row", "pointer.parts (pane bars, dividers, columns)",
                      "hover (pane)"}) {
                    expected.push_back(member);
                }
            } else {
                expected.push_back("hover (tab)");
            }
            const std::vector<std::string> before = ReachingMembers(source_, reach, active);
            for (const std::string& member : expected) {
                EXPECT_NE(std::find(before.begin(), before.end(), member), before.end())
                    << member << " does not refer to the tab before the move";
            }

            // Declared outside the switch, so that the tab taken out for a merge lives until the
            // end of the pass and is not destroyed before the checks are made.
            std::unique_ptr<app::LayoutTab> taken;
            bool done = false;
            // Each call passes false for emptying the source, which is allowed because K stays
            // behind.
            switch (move.move) {
                case Move::kToWindow:
                    done = MoveTabToWindow(source_, 1, target_, 0, false);
                    break;
                case Move::kPanesInto: {
                    app::SplitDropPlan plan;
                    plan.layout_kind = app::kCustomLayoutKind;
                    plan.target_pane = target_.tabs.tabs[0]->panes[0].get();
                    plan.zone = app::kDropBottom;
                    done = DropTabPanesInto(source_, 1, target_, plan, false);
                    break;
                }
                case Move::kPutBack:
                    done = ReinsertTornPane(source_, 1, target_, home, slot, false);
                    break;
                case Move::kTakeOut:
                    // Hands the tab to the caller instead of placing it in the target, so the
                    // source must have let go of it by the time the call returns. A null result
                    // means that it was refused.
                    taken = TakeTabForMerge(source_, 1, false, target_);
                    done = taken != nullptr;
                    break;
            }
            ASSERT_TRUE(done);
            EXPECT_EQ(source_.tabs.tabs.size(), 1u);
            EXPECT_EQ(Joined(ReachingMembers(source_, reach, active)), "");

            // What refers to the tab that stays is kept.
            EXPECT_EQ(source_.activePane, kept.panes[0].get());
            EXPECT_EQ(source_.paneHighlights.count(kept.panes[0].get()), 1u);
            ASSERT_EQ(source_.mergeUndoRecords.size(), 1u);
            // The record itself stays, with the remaining tab at its old position; only the entry
            // of the tab that left may no longer point at it.
            EXPECT_EQ(source_.mergeUndoRecords[0].movedTabs[1], &kept);
            if (!active) {
                EXPECT_EQ(kept_focus, kept.panes[0].get());
                // The moved tab was not on screen here, so the positions 1, 4 and 3 set before the
                // move refer to K's view and have to be the same afterwards.
                EXPECT_EQ(source_.pressedPaneSlot, 1) << "the active tab's places still name its panes";
                EXPECT_EQ(source_.dropTargetPane, 1);
                EXPECT_EQ(source_.pointer.row.deferredRow, 4);
                EXPECT_EQ(source_.quickPreviewRow, 3);
            }
            for (const app::Pane* pane : reach.panes) {
                // The panes live on (in the target, or in the tab taken out) with their content results.
                EXPECT_NE(pane, nullptr);
            }
            // These hold raw pane addresses that would outlive the panes, as the next pass
            // destroys the tabs of this one. The drag state would even carry over into other
            // tests, because it belongs to the process and not to the fixture.
            source_.pendingContentSelection.reset();
            ProcessTabDrag() = TabDragState{};
            source_.pointer = PointerState{};
            source_.hover = HoverStore{};
        }
    }
}

}  // namespace
}  // namespace quorl

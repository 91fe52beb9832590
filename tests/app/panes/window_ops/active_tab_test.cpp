// The window's active and target pane kept in step with the indices of its layout tabs, on window
// states without windows.

#include "app/panes/window_ops/active_tab.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/window/app_state.h"
#include "app/panes/pane_layout.h"
#include "tests/app/pane_test_support.h"

namespace quorl {
namespace {

// The index of the pane in the active tab, -1 for none or a pane of no tab there.
int32_t IndexInActiveTab(const AppState& state, const app::Pane* pane) {
    // Panes are told apart by address, not by path. The -1 is the same value the tables below use
    // for "no pane", so one comparison covers a null pointer, a pane of some other tab and a real
    // index.
    const app::LayoutTab* tab = state.tabs.ActiveTab();
    if (pane == nullptr || tab == nullptr) return -1;
    for (size_t i = 0; i < tab->panes.size(); ++i) {
        if (tab->panes[i].get() == pane) return static_cast<int32_t>(i);
    }
    return -1;
}

// Each row writes raw indices into the second of two tabs, runs the sync and reads the result back
// from the pointers, the stored index, the marks and the tree. With active_tab at 1, a sync that
// worked on tab 0 would fail every row, because a pane of tab 0 gives -1 here.
TEST(ActiveTabTest, SyncPointsTheWindowAtTheActiveTabsFocusedAndTargetPanes) {
    struct Row {
        const char* name;
        int32_t active_index;
        int32_t target_index;
        int32_t expected_active;  // -1: no active pane
        int32_t expected_target;  // -1: no target pane
    };
    // The two indices are treated differently when out of range. With three panes, a focus of -3
    // becomes 0 and one of 9 becomes 2, since a tab with panes needs an active one. A target of 3
    // is not moved to 2 but means no target, because a target is optional.
    const Row rows[] = {
        {"both inside", 2, 0, 2, 0},
        {"no target", 1, -1, 1, -1},
        {"a focus below the first pane is clamped", -3, 1, 0, 1},
        {"a focus past the last pane is clamped", 9, 1, 2, 1},
        {"a target past the last pane is none", 0, 3, 0, -1},
        {"focus and target on one pane", 1, 1, 1, 1},
    };
    for (const Row& row : rows) {
        AppState state;
        test::AddLayoutTab(state, {L"C:\\other"});
        test::AddLayoutTab(state, {L"C:\\a", L"C:\\b", L"C:\\c"});
        state.tabs.active_tab = 1;
        app::LayoutTab& tab = *state.tabs.tabs[1];
        tab.active_pane_index = row.active_index;
        tab.target_pane_index = row.target_index;
        // Marks left over from before, which the sync must put right.
        for (const auto& pane : tab.panes) pane->is_active = pane->is_current = true;
        SyncActiveTab(state);

        EXPECT_EQ(IndexInActiveTab(state, state.activePane), row.expected_active) << row.name;
        EXPECT_EQ(IndexInActiveTab(state, state.secondPane), row.expected_target) << row.name;
        // The clamp is written back to the tab and not just applied to the pointer: the row that
        // starts at 9 leaves 2 in active_pane_index.
        EXPECT_EQ(tab.active_pane_index, row.expected_active) << row.name;
        for (int32_t i = 0; i < 3; ++i) {
            const app::Pane& pane = *tab.panes[static_cast<size_t>(i)];
            EXPECT_EQ(pane.is_active, i == row.expected_active) << row.name << ", pane " << i;
            // is_active follows the focus and is_current follows the target, so the two marks are
            // independent. In the last row pane 1 carries both and panes 0 and 2 carry neither,
            // although every pane started with both set.
            EXPECT_EQ(pane.is_current, i == row.expected_target) << row.name << ", pane " << i;
        }
        ASSERT_NE(tab.layout_root, nullptr) << row.name << ": a tab without a tree gets its preset";
        // The tree made here lists a single pane although the tab owns three. It has to be the
        // focused pane after clamping, which is why the expected value is read from the window and
        // not from the row.
        EXPECT_EQ(ListLayoutPanes(tab), std::vector<app::Pane*>{state.activePane}) << row.name;
    }
}

TEST(ActiveTabTest, SyncWithoutAnActiveTabOrPanesPointsAtNothing) {
    struct Row {
        const char* name;
        bool with_tab;
        bool with_panes;
        size_t active;
    };
    const Row rows[] = {
        {"no tabs", false, false, 0},
        {"an active tab without panes", true, false, 0},
        {"an active index outside the strip", true, true, 1},
    };
    // Both pointers start at a pane that belongs to no tab, so a null afterwards proves that the
    // sync wrote them. The last row has a tab with a pane but names index 1 in a strip of one: the
    // sync does not fall back to tab 0 for a bad index.
    for (const Row& row : rows) {
        AppState state;
        app::Pane stale;
        state.activePane = &stale;
        state.secondPane = &stale;
        if (row.with_tab) {
            state.tabs.tabs.push_back(std::make_unique<app::LayoutTab>());
            if (row.with_panes) state.tabs.tabs[0]->panes.push_back(std::make_unique<app::Pane>());
        }
        state.tabs.active_tab = row.active;
        SyncActiveTab(state);
        EXPECT_EQ(state.activePane, nullptr) << row.name;
        EXPECT_EQ(state.secondPane, nullptr) << row.name;
    }
}

TEST(ActiveTabTest, SyncKeepsACustomTreeOfTheTab) {
    AppState state;
    const std::vector<app::Pane*> panes = test::AddLayoutTab(state, {L"C:\\a", L"C:\\b", L"C:\\c"});
    app::LayoutTab& tab = *state.tabs.tabs[0];
    tab.layout_kind = app::kCustomLayoutKind;
    // The leaves run 2, 0, 1 while the tab's panes run 0, 1, 2. A tree rebuilt from the pane list
    // would therefore show up as a different order in the final check.
    tab.layout_root = app::MakeSplit(0, 0.3f, app::MakeLeaf(panes[2]),
                                     app::MakeSplit(1, 0.6f, app::MakeLeaf(panes[0]), app::MakeLeaf(panes[1])));
    // Taken before the sync, so that the comparison shows the same root node still in place rather
    // than an equal tree built anew.
    const app::PaneLayoutNode* root = tab.layout_root.get();
    SyncActiveTab(state);
    EXPECT_EQ(tab.layout_root.get(), root);
    EXPECT_EQ(ActiveLayoutPanes(state), (std::vector<app::Pane*>{panes[2], panes[0], panes[1]}))
        << "the panes of the tree in leaf order";
}

// This is the reverse direction of the sync, from pointers to indices. The owning tab is found
// from the pane itself, so the two pointers may lie in different tabs. In the third row tab 0 gets
// focus 1 and keeps its target 1, while tab 1 keeps focus 0 and gets target 2.
TEST(ActiveTabTest, RememberWritesThePanePointersBackIntoTheirTabs) {
    struct Row {
        const char* name;
        int32_t active_tab;    // tab holding the active pane, -1 none
        int32_t active_pane;   // its index there
        int32_t target_tab;    // tab holding the target pane, -1 none
        int32_t target_pane;
        // active_pane_index and target_pane_index of tabs 0 and 1 afterwards
        int32_t expected[2][2];
    };
    // Both tabs start with active_pane_index 0 and target_pane_index 1.
    const Row rows[] = {
        {"active and target in one tab", 1, 2, 1, 0, {{0, 1}, {2, 0}}},
        {"no target clears the active pane's tab only", 1, 2, -1, 0, {{0, 1}, {2, -1}}},
        {"a target in another tab", 0, 1, 1, 2, {{1, 1}, {0, 2}}},
        {"no active pane, a target", -1, 0, 0, 2, {{0, 2}, {0, 1}}},
        {"neither", -1, 0, -1, 0, {{0, 1}, {0, 1}}},
    };
    for (const Row& row : rows) {
        AppState state;
        const std::vector<app::Pane*> first = test::AddLayoutTab(state, {L"C:\\a", L"C:\\b", L"C:\\c"});
        const std::vector<app::Pane*> second = test::AddLayoutTab(state, {L"D:\\a", L"D:\\b", L"D:\\c"});
        // Starting from 0 and 1 in both tabs lets a row tell an index left alone from one that was
        // cleared: an untouched target stays 1, a cleared one becomes -1.
        for (const auto& tab : state.tabs.tabs) {
            tab->active_pane_index = 0;
            tab->target_pane_index = 1;
        }
        // A negative tab stands for a null pointer, and the pane number beside it is then ignored.
        auto pick = [&](int32_t tab, int32_t pane) -> app::Pane* {
            if (tab < 0) return nullptr;
            return (tab == 0 ? first : second)[static_cast<size_t>(pane)];
        };
        state.activePane = pick(row.active_tab, row.active_pane);
        state.secondPane = pick(row.target_tab, row.target_pane);
        RememberActiveTabIndices(state);
        for (size_t t = 0; t < 2; ++t) {
            EXPECT_EQ(state.tabs.tabs[t]->active_pane_index, row.expected[t][0]) << row.name << ", tab " << t;
            EXPECT_EQ(state.tabs.tabs[t]->target_pane_index, row.expected[t][1]) << row.name << ", tab " << t;
        }
    }
}

TEST(ActiveTabTest, RememberThenSyncAcrossATabSwitchComesBackToTheSamePanes) {
    AppState state;
    const std::vector<app::Pane*> first = test::AddLayoutTab(state, {L"C:\\a", L"C:\\b"});
    test::AddLayoutTab(state, {L"D:\\a"});
    // This layout kind shows two panes, which the last check of the test relies on when it expects
    // both of them in the tree.
    state.tabs.tabs[0]->layout_kind = 1;
    SyncActiveTab(state);
    // The user moves the focus to the second pane and marks the first as target.
    state.activePane = first[1];
    state.secondPane = first[0];
    // The indices must be written back before the next sync, because the sync overwrites both
    // pointers from the tab's indices. Without this call the focus on pane 1 and the target on
    // pane 0 would be lost with the switch.
    RememberActiveTabIndices(state);
    state.tabs.SetActive(1);
    SyncActiveTab(state);
    EXPECT_EQ(state.activePane, state.tabs.tabs[1]->panes[0].get());
    EXPECT_EQ(state.secondPane, nullptr);

    // The target is null now, which clears the target index of the active pane's tab alone. That
    // is tab 1, so tab 0 still holds focus 1 and target 0 for the way back.
    RememberActiveTabIndices(state);
    state.tabs.SetActive(0);
    SyncActiveTab(state);
    EXPECT_EQ(state.activePane, first[1]);
    EXPECT_EQ(state.secondPane, first[0]);
    EXPECT_TRUE(first[1]->is_active);
    EXPECT_TRUE(first[0]->is_current);
    EXPECT_EQ(ActiveLayoutPanes(state), first);
}

TEST(ActiveTabTest, ScrollingToTheTopTouchesOnlyTheActiveTab) {
    AppState state;
    const std::vector<app::Pane*> shown = test::AddLayoutTab(state, {L"C:\\a", L"C:\\b"});
    const std::vector<app::Pane*> other = test::AddLayoutTab(state, {L"D:\\a"});
    // Panes() reaches the panes of both tabs, so the pane of the hidden tab starts at 240 too and
    // can show that it was left alone.
    for (app::Pane* pane : state.tabs.Panes()) pane->scroll_y = 240.0f;
    // A wheel turn's smooth scroll of the active pane is under way further down.
    state.smoothScroll.active = true;
    state.smoothScroll.targetY = 480.0;
    ScrollLayoutPanesToTop(state);
    EXPECT_EQ(shown[0]->scroll_y, 0.0f);
    EXPECT_EQ(shown[1]->scroll_y, 0.0f);
    EXPECT_EQ(other[0]->scroll_y, 240.0f);
    EXPECT_FALSE(state.smoothScroll.active) << "no step carries the pane back down";
    EXPECT_EQ(state.smoothScroll.targetY, 0.0);
    // No sync has run, so there is no tree, and yet both panes were scrolled above. The scroll
    // must go over the panes of the tab, not over the leaves of its tree.
    EXPECT_TRUE(ActiveLayoutPanes(state).empty()) << "a tab without a tree shows no panes yet";
}

TEST(StepPaneActivationTest, FadesTowardTheActiveEndOver180MsEasedOut) {
    app::Pane pane;
    EXPECT_FALSE(StepPaneActivation(pane, true, 1000, true)) << "a pane shown for the first time starts at its end";
    EXPECT_FLOAT_EQ(pane.anim_value_b, 1.0f);

    // Deactivated at 2000 ms: 1 - (1 - t)^3 of the way down.
    const struct {
        int64_t now;
        float value;
        bool running;
    } fade[] = {{2000, 1.0f, true}, {2090, 0.125f, true}, {2180, 0.0f, false}, {2500, 0.0f, false}};
    // At 2090 ms half of the 180 ms has gone: 1 - 0.5^3 = 0.875 of the way from 1 to 0 leaves
    // 0.125. The call at 2000 starts the fade, so it reports a running fade while the value is
    // still 1. At 2180 the end is reached and the result turns false.
    for (const auto& step : fade) {
        EXPECT_EQ(StepPaneActivation(pane, false, step.now, true), step.running) << step.now;
        EXPECT_NEAR(pane.anim_value_b, step.value, 1e-5f) << step.now;
    }

    // Turned back half-way: the fade starts over from where it stands.
    StepPaneActivation(pane, true, 3000, true);
    StepPaneActivation(pane, true, 3090, true);
    EXPECT_NEAR(pane.anim_value_b, 0.875f, 1e-5f);
    // The direction changes at the very tick of the previous step, so the new fade begins at 0.875
    // and not at 1. Half its time later 0.125 of that is left, about 0.109.
    StepPaneActivation(pane, false, 3090, true);
    EXPECT_TRUE(StepPaneActivation(pane, false, 3180, true));
    EXPECT_NEAR(pane.anim_value_b, 0.875f * 0.125f, 1e-5f);

    // Without animations the end is taken at once.
    EXPECT_FALSE(StepPaneActivation(pane, true, 3200, false));
    // The call comes 20 ms after a step that was still fading down, so the 1 shows that switching
    // animations off drops a fade under way.
    EXPECT_FLOAT_EQ(pane.anim_value_b, 1.0f);
}

TEST(ActiveTabTest, TheSplitTreeOfTheActiveTabIsThereOnceTheWindowHasATab) {
    AppState state;
    ASSERT_TRUE(state.tabs.tabs.empty());
    app::PaneLayoutNode* made = ActiveLayoutTabSplitTree(state);
    ASSERT_EQ(state.tabs.tabs.size(), 1u) << "a window without tabs gets one";
    EXPECT_EQ(made, state.tabs.tabs[0]->layout_root.get());
    EXPECT_NE(made, nullptr);

    test::AddLayoutTab(state, {L"C:\\a", L"C:\\b"});
    state.tabs.active_tab = 1;
    EXPECT_EQ(ActiveLayoutTabSplitTree(state), state.tabs.tabs[1]->layout_root.get());
    state.tabs.active_tab = 5;
    // A tab is created for an empty strip only. Index 5 among two tabs gives null and adds
    // nothing, so callers have to handle a null tree.
    EXPECT_EQ(ActiveLayoutTabSplitTree(state), nullptr) << "the active index names no tab";
    EXPECT_EQ(state.tabs.tabs.size(), 2u);
}

// Three ways to ask for the active tab are compared. CurrentLayoutTab just looks, ActiveTab(state)
// adds a tab when the strip is empty, and both give null for an index past the end. The strip's
// own ActiveTab() clamps the index instead, so they cannot replace one another.
TEST(ActiveTabTest, TheActiveTabIsMadeWhenTheWindowHasNoneAndNullForAnIndexOutOfRange) {
    AppState state;
    EXPECT_EQ(CurrentLayoutTab(state.tabs), nullptr);
    EXPECT_TRUE(state.tabs.tabs.empty()) << "asking for the current tab creates none";
    app::LayoutTab* made = ActiveTab(state);
    ASSERT_EQ(state.tabs.tabs.size(), 1u) << "a window without tabs gets one";
    EXPECT_EQ(made, state.tabs.tabs[0].get());
    EXPECT_EQ(CurrentLayoutTab(state.tabs), made);
    EXPECT_EQ(ActiveTab(state), made) << "a window with a tab keeps it";

    test::AddLayoutTab(state, {L"C:\\a"});
    state.tabs.active_tab = 1;
    EXPECT_EQ(ActiveTab(state), state.tabs.tabs[1].get());
    state.tabs.active_tab = 4;
    EXPECT_EQ(ActiveTab(state), nullptr) << "the index is not clamped";
    EXPECT_EQ(CurrentLayoutTab(state.tabs), nullptr);
    EXPECT_NE(state.tabs.ActiveTab(), nullptr) << "unlike the strip's own, clamped accessor";
    EXPECT_EQ(state.tabs.tabs.size(), 2u);
}

}  // namespace
}  // namespace quorl

// Bringing a row into view, the smooth scroll and clicks on group headers: the offsets of a pane,
// measured against the rows as the renderer places them.

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/panes/window_ops/active_tab.h"
#include "app/window/app_state.h"
#include "app/panes/window_ops/pane_listing.h"
#include "app/panes/window_ops/pane_navigation.h"
#include "app/input/pane_scroll.h"
#include "app/panes/window_ops/row_presentation.h"
#include "app/input/hover_refresh.h"
#include "fs/work_item.h"
#include "tests/app/pane_test_support.h"
#include "ui/view_model/window_ops/active_pane_queries.h"
#include "ui/view_model/pane_view.h"

namespace {

using quorl::app::Pane;

// Names are zero-padded to three digits and listed in order, so the number in a name is also its
// row: "f150" is row 150. The tests write row numbers and names side by side on that basis.
constexpr int kRows = 200;

// Each test gets a fresh AppState and works on it directly, without a window. Row positions come
// from the renderer's own layout functions, so an expected offset is measured, not computed a
// second time from row heights. A test makes its pane with one of the two builders, scrolls it,
// then calls Place again to see where the row went.
class PaneScrollTest : public testing::Test {
protected:
    void SetUp() override {
        quorl::test::UseTestStrings();
        // The pane rectangles are laid out within this size, so it has to be set before anything
        // is measured or scrolled.
        state_.compositor.width = 1280;
        state_.compositor.height = 800;
    }

    // One layout tab with one pane at C:\Data listing kRows entries named "f000" to "f199"; every
    // tenth is a folder and, when asked, row 7 is hidden.
    Pane& ActivePaneWithRows(bool hide_row_7 = false) {
        // A test may call this more than once, as the loop over header click cases does. Dropping
        // the earlier tabs keeps index 0 below the tab just added; do not use a Pane reference
        // from an earlier call afterwards.
        state_.tabs.tabs.clear();
        Pane& pane = *quorl::test::AddLayoutTab(state_, {L"\\\\?\\C:\\Data"})[0];
        state_.tabs.active_tab = 0;
        state_.tabs.tabs[0]->SyncLayout();
        quorl::SyncActiveTab(state_);
        auto entries = std::make_shared<std::vector<quorl::fs::DirEntry>>();
        for (int i = 0; i < kRows; ++i) {
            quorl::fs::DirEntry entry;
            wchar_t name[8];
            swprintf(name, 8, L"f%03d", i);
            entry.name = name;
            // Rows 0, 10, 20 up to 190 become folders, which is why the test of navigating back to
            // a folder can use row 190.
            entry.is_directory = i % 10 == 0;
            entry.attributes = entry.is_directory ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
            if (hide_row_7 && i == 7) entry.attributes |= FILE_ATTRIBUTE_HIDDEN;
            entries->push_back(entry);
        }
        pane.SetListing(entries);
        return pane;
    }

    // Where the row lies now, and the item area, as the renderer places them.
    struct Placement {
        // Both rectangles share one coordinate system and the item already has the scroll offset
        // applied, so item.top equal to area.top means the row starts exactly at the top edge.
        D2D1_RECT_F item;
        D2D1_RECT_F area;
    };
    // Takes a position in the view, not a row of the listing; the two differ once a hidden row is
    // left out. The view is rebuilt from the pane on each call, so a result describes the offset
    // at that moment and must be fetched again after a scroll. It measures within the active
    // pane's rectangle, so pass the active pane.
    Placement Place(Pane& pane, int32_t position) {
        quorl::ui::PaneView view;
        quorl::BuildRowPresentation(view, &pane, &state_.places);
        const D2D1_RECT_F cell = quorl::ActivePaneRect(state_);
        return Placement{state_.renderer.PaneItemRect(view, cell, position), state_.renderer.PaneContentRect(view, cell)};
    }

    // One pane of three type groups of 100 rows each: "a000.txt".., "b000.png".., "c000.doc"..,
    // grouped by type in details view.
    Pane& ActivePaneWithGroups() {
        // Reuses the tab and layout of the plain builder and then replaces its listing. Group n
        // covers rows n * 100 to n * 100 + 99, so group 1 starts at row 100.
        Pane& pane = ActivePaneWithRows();
        auto entries = std::make_shared<std::vector<quorl::fs::DirEntry>>();
        const wchar_t* kinds[] = {L"a%03d.txt", L"b%03d.png", L"c%03d.doc"};
        for (const wchar_t* kind : kinds) {
            for (int i = 0; i < 100; ++i) {
                quorl::fs::DirEntry entry;
                wchar_t name[16];
                swprintf(name, 16, kind, i);
                entry.name = name;
                entry.attributes = FILE_ATTRIBUTE_NORMAL;
                entries->push_back(entry);
            }
        }
        pane.SetListing(entries);
        pane.group_mode = 3;
        pane.view_mode = quorl::ui::ViewMode::kDetails;
        return pane;
    }

    // Returns a copy, so a table taken before a click can still be compared after the pane's
    // groups change. A view without group bands gives an empty vector.
    std::vector<quorl::ui::ListGroup> Groups(Pane& pane) {
        quorl::ui::PaneView view;
        quorl::BuildRowPresentation(view, &pane, &state_.places);
        const std::vector<quorl::ui::ListGroup>* groups = quorl::ui::PaneViewGroupBands(view);
        return groups ? *groups : std::vector<quorl::ui::ListGroup>{};
    }

    // One step of the smooth scroll as if `ms` had passed since the last one; returns the longest
    // time that can have passed, for the bound of what the step may cover.
    double StepAfter(double ms) {
        // The step reads the clock itself, somewhere between start and end, so the time it sees is
        // at least ms and at most ms plus the length of the call. For 16 ms and a call of 0.2 ms,
        // that is between 16 and 16.2.
        const auto start = std::chrono::steady_clock::now();
        state_.smoothScroll.lastStep =
            start - std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double, std::milli>(ms));
        quorl::StepSmoothScroll(state_, quorl::SystemCursorServices());
        const auto end = std::chrono::steady_clock::now();
        return ms + std::chrono::duration<double, std::milli>(end - start).count();
    }

    // The part of the remaining distance one step covers: an exponential approach with a time
    // constant of 28 ms, the time capped at 50 ms. It gives about 0.25 for 8 ms, 0.44 for 16 ms
    // and 0.83 for 50 ms or more.
    static double Share(double ms) { return 1.0 - std::exp(-std::min(ms, 50.0) / 28.0); }

    quorl::AppState state_;
};

TEST_F(PaneScrollTest, ARowBelowTheAreaEndsAtItsBottomAndARowAboveStartsAtItsTop) {
    Pane& pane = ActivePaneWithRows();
    quorl::EnsureRowVisible(state_, pane, 150);
    Placement low = Place(pane, 150);
    EXPECT_GT(pane.scroll_y, 0.0f);
    EXPECT_NEAR(low.item.bottom, low.area.bottom, 0.01f);
    EXPECT_GE(low.item.top, low.area.top);

    const double scrolled = pane.scroll_y;
    // Row 150 rests on the bottom edge, so row 148, two rows higher, is already wholly in view.
    quorl::EnsureRowVisible(state_, pane, 148);
    EXPECT_DOUBLE_EQ(pane.scroll_y, scrolled) << "a row already in view moves nothing";

    // Row 20 now lies above the viewport, so it is aligned at the top edge, the one it comes in
    // from.
    quorl::EnsureRowVisible(state_, pane, 20);
    Placement high = Place(pane, 20);
    EXPECT_NEAR(high.item.top, high.area.top, 0.01f);
    EXPECT_LT(pane.scroll_y, scrolled);

    quorl::EnsureRowVisible(state_, pane, 0);
    EXPECT_DOUBLE_EQ(pane.scroll_y, 0.0f);
}

TEST_F(PaneScrollTest, ARowFarBelowEndsExactlyAtTheAreasBottom) {
    // Rows of 105.75 pixels (47 DIP at 225 %): the last rows lie beyond 2^24 pixels, where a float
    // rectangle is off by up to a pixel, so one measured step alone would not align them.
    state_.renderer.SetDpiScale(2.25f);
    state_.renderer.SetRowHeightSetting(47, 100);
    state_.compositor.width = 2000;
    state_.compositor.height = 1600;
    // 170000 rows of 105.75 pixels make 17,977,500 pixels, past 2^24 = 16,777,216 by far more than
    // the height of the viewport.
    constexpr int kFarRows = 170000;
    Pane& pane = ActivePaneWithRows();
    auto entries = std::make_shared<std::vector<quorl::fs::DirEntry>>(kFarRows);
    for (int i = 0; i < kFarRows; ++i) (*entries)[static_cast<size_t>(i)].name = std::to_wstring(i);
    pane.SetListing(entries);

    // The last row but one: a row remains below it, so the alignment cannot come merely from
    // stopping at the end of the list.
    quorl::EnsureRowVisible(state_, pane, kFarRows - 2);
    ASSERT_GT(pane.scroll_y, 16777216.0);
    Placement placed = Place(pane, kFarRows - 2);
    // Exact equality is fair here: once scrolled, the row lies at small coordinates near the
    // viewport, where a float holds quarter pixels without rounding.
    EXPECT_EQ(placed.item.bottom, placed.area.bottom);
    EXPECT_EQ(placed.item.bottom - placed.item.top, 105.75f);

    // And back up to a row that lay 17 million pixels above the viewport.
    quorl::EnsureRowVisible(state_, pane, 1001);
    placed = Place(pane, 1001);
    EXPECT_EQ(placed.item.top, placed.area.top);
}

TEST_F(PaneScrollTest, RowsThatAreNotShownLeaveTheOffsetsAlone) {
    Pane& pane = ActivePaneWithRows(true);
    // An offset other than zero, so that a reset to the top would show as well as a jump to some
    // row.
    pane.scroll_y = 500.0f;
    const struct {
        const char* name;
        int32_t row;
    } cases[] = {{"no row", -1}, {"a hidden row", 7}, {"past the listing", kRows + 5}};
    for (const auto& row : cases) {
        quorl::EnsureRowVisible(state_, pane, row.row);
        EXPECT_DOUBLE_EQ(pane.scroll_y, 500.0f) << row.name;
    }
}

TEST_F(PaneScrollTest, AFilteredViewScrollsToTheRowsShownPosition) {
    Pane& pane = ActivePaneWithRows(true);
    // EnsureRowVisible takes the row in the listing, while Place takes the position in the view.
    quorl::EnsureRowVisible(state_, pane, 199);
    // The hidden row is left out, so the last row sits at position 198 of the view.
    Placement last = Place(pane, 198);
    EXPECT_NEAR(last.item.bottom, last.area.bottom, 0.01f);
}

TEST_F(PaneScrollTest, ClampingKeepsOffsetsAndTheSmoothTargetInsideTheRows) {
    Pane& pane = ActivePaneWithRows();
    const double max_y = quorl::MaxVerticalScroll(state_);
    // If everything fitted, both limits would be zero and the checks below would tell nothing.
    ASSERT_GT(max_y, 0.0);
    // The offset lies past the end and the target before the start; the second half swaps them, so
    // each value is clamped at both ends.
    pane.scroll_y = max_y + 900.0f;
    state_.smoothScroll.targetY = -40.0f;
    quorl::ClampPaneScroll(state_);
    EXPECT_DOUBLE_EQ(pane.scroll_y, max_y);
    EXPECT_DOUBLE_EQ(state_.smoothScroll.targetY, 0.0f);

    pane.scroll_y = -3.0f;
    state_.smoothScroll.targetY = max_y * 2.0;
    quorl::ClampPaneScroll(state_);
    EXPECT_DOUBLE_EQ(pane.scroll_y, 0.0f);
    EXPECT_DOUBLE_EQ(state_.smoothScroll.targetY, max_y);
}

TEST_F(PaneScrollTest, SelectingTheFolderNavigationCameFromBringsItIntoViewAndStopsTheSmoothScroll) {
    Pane& pane = ActivePaneWithRows();
    // A scroll toward the top is under way. Were it left running, its next step would pull the
    // view back from the row just selected.
    state_.smoothScroll.active = true;
    state_.smoothScroll.targetY = 0.0f;
    // The capital F checks that the name is matched without regard to case; the entry is "f190".
    quorl::SelectChildAfterNavigation(state_, pane, L"F190");
    EXPECT_TRUE(pane.IsSelected(190));
    EXPECT_GT(pane.scroll_y, 0.0f);
    EXPECT_FALSE(state_.smoothScroll.active);
    EXPECT_DOUBLE_EQ(state_.smoothScroll.targetY, pane.scroll_y);
    Placement row = Place(pane, 190);
    EXPECT_LE(row.item.bottom, row.area.bottom + 0.01f);
}

TEST_F(PaneScrollTest, SelectingANameScrollsAPaneThatIsNotActive) {
    Pane& active = ActivePaneWithRows();
    // The fixture's steps that make a tab active are not repeated for this one, so the first pane
    // stays the active one.
    Pane& other = *quorl::test::AddLayoutTab(state_, {L"\\\\?\\C:\\Data"})[0];
    other.SetListing(active.listing);
    quorl::SelectNameInTab(state_, other, L"f180");
    EXPECT_TRUE(other.IsSelected(180));
    EXPECT_GT(other.scroll_y, 0.0f);
    EXPECT_DOUBLE_EQ(active.scroll_y, 0.0f);
}

TEST_F(PaneScrollTest, LoadingAFolderInTheActivePaneResetsTheSmoothScroll) {
    Pane& pane = ActivePaneWithRows();
    state_.smoothScroll.active = true;
    // A target left over from the old folder would carry the new folder's rows away from their
    // start.
    state_.smoothScroll.targetY = 640.0f;
    quorl::LoadTabLocation(state_, pane, L"\\\\?\\C:\\Other", 0);
    EXPECT_FALSE(state_.smoothScroll.active);
    EXPECT_DOUBLE_EQ(state_.smoothScroll.targetY, 0.0f);
}

TEST_F(PaneScrollTest, AListingThatSelectsARememberedNameBringsTheCaretIntoView) {
    Pane& pane = ActivePaneWithRows();
    // Held here because the pane gives up its listing on the next line; the same rows then come
    // back as the result of a load.
    const quorl::app::ListingSnapshot rows = pane.listing;
    pane.SetListing(nullptr);
    // The result below carries this generation and the pane's path, so it is taken as the answer
    // to the pane's current request.
    pane.requested_generation = 5;
    pane.pending_caret_name = L"f150";
    pane.pending_select_names = {L"f150"};
    pane.pending_select_active = true;
    state_.smoothScroll.targetY = 0.0f;

    quorl::app::WorkResult result;
    result.path = pane.path;
    result.generation = 5;
    result.entries = rows;
    ASSERT_TRUE(quorl::ApplyListingToPane(state_, pane, result));

    ASSERT_EQ(pane.caret, 150);
    EXPECT_GT(pane.scroll_y, 0.0f);
    EXPECT_DOUBLE_EQ(state_.smoothScroll.targetY, pane.scroll_y);
    Placement row = Place(pane, 150);
    EXPECT_NEAR(row.item.bottom, row.area.bottom, 0.01f);
}

TEST_F(PaneScrollTest, EachSmoothStepCoversTheShareOfTheDistanceItsTimeEarns) {
    Pane& pane = ActivePaneWithRows();
    // The request of 2000 pixels must fit, or the target would be clamped and the distances below
    // would be others.
    ASSERT_GT(quorl::MaxVerticalScroll(state_), 2000.0);
    quorl::ScrollActivePaneBy(state_, 2000.0f, false);
    ASSERT_TRUE(state_.smoothScroll.active);
    EXPECT_DOUBLE_EQ(state_.smoothScroll.targetY, 2000.0);
    EXPECT_DOUBLE_EQ(pane.scroll_y, 0.0) << "a scroll that starts takes no step yet";

    // Each step is measured against what is left, not the whole way. From 0 toward 2000 the offset
    // reaches about 497, 1151 and 1739, which leaves some 261 pixels for the step after the pause.
    for (const double ms : {8.0, 16.0, 33.0}) {
        SCOPED_TRACE(ms);
        const double before = pane.scroll_y;
        const double distance = state_.smoothScroll.targetY - before;
        const double longest = StepAfter(ms);
        const double moved = pane.scroll_y - before;
        // The lower bound uses the time asked for and the upper bound the longest that can have
        // passed, so a slow machine does not fail the test. The 1e-9 allows for rounding.
        EXPECT_GE(moved, Share(ms) * distance - 1e-9);
        EXPECT_LE(moved, Share(longest) * distance + 1e-9);
    }

    // After a pause of seconds the step is the one of 50 ms, not a jump to the end.
    const double before = pane.scroll_y;
    const double distance = state_.smoothScroll.targetY - before;
    StepAfter(5000.0);
    EXPECT_NEAR(pane.scroll_y - before, Share(50.0) * distance, 1e-9);
    EXPECT_TRUE(state_.smoothScroll.active);
}

TEST_F(PaneScrollTest, ATargetBeyondTheEndIsClampedAndTheOffsetSettlesExactlyOnIt) {
    Pane& pane = ActivePaneWithRows();
    const double max_y = quorl::MaxVerticalScroll(state_);
    quorl::ScrollActivePaneBy(state_, 1.0e7f, false);
    EXPECT_DOUBLE_EQ(state_.smoothScroll.targetY, max_y);
    int steps = 0;
    // The limit makes a scroll that never settles fail the check below instead of hanging the
    // test. A 50 ms step leaves about 17 % of the distance, so 2000 pixels shrink to under 0.35 in
    // five steps.
    while (state_.smoothScroll.active && steps < 100) {
        StepAfter(50.0);
        ++steps;
        EXPECT_LE(pane.scroll_y, max_y);
    }
    EXPECT_FALSE(state_.smoothScroll.active);
    EXPECT_EQ(pane.scroll_y, max_y);
    EXPECT_GT(steps, 2) << "the scroll eases toward the end over several frames";

    // Within 0.35 px of the target a step lands on it whatever the time.
    quorl::ScrollActivePaneBy(state_, -100.0f, false);
    // By time alone, 1 ms would cover about 3.5 % of these 0.3 pixels, so reaching the target
    // shows that the distance decided.
    pane.scroll_y = state_.smoothScroll.targetY + 0.3;
    StepAfter(1.0);
    EXPECT_EQ(pane.scroll_y, state_.smoothScroll.targetY);
    EXPECT_FALSE(state_.smoothScroll.active);
}

TEST_F(PaneScrollTest, ATurnDuringAScrollAddsToItsTarget) {
    Pane& pane = ActivePaneWithRows();
    quorl::ScrollActivePaneBy(state_, 300.0f, false);
    StepAfter(16.0);
    // These hold at any speed: the 50 ms cap limits the first step to about 250 of the 300 pixels.
    ASSERT_GT(pane.scroll_y, 0.0);
    ASSERT_LT(pane.scroll_y, 300.0);
    quorl::ScrollActivePaneBy(state_, 300.0f, false);
    // 300 + 300: the second turn adds to the target, not to the offset reached so far, which would
    // give only about 430. Quick turns of the wheel thus lose no distance.
    EXPECT_DOUBLE_EQ(state_.smoothScroll.targetY, 600.0);
    EXPECT_TRUE(state_.smoothScroll.active);
}

TEST_F(PaneScrollTest, ARequestOnTheOtherAxisStopsTheRunningScrollAndStartsFromTheOffsets) {
    Pane& pane = ActivePaneWithRows();
    quorl::ScrollActivePaneBy(state_, 600.0f, false);
    StepAfter(16.0);
    const double reached = pane.scroll_y;
    ASSERT_GT(reached, 0.0);
    quorl::ScrollActivePaneBy(state_, 50.0f, true);
    EXPECT_TRUE(state_.smoothScroll.horizontal);
    EXPECT_DOUBLE_EQ(pane.scroll_y, reached) << "the vertical scroll stopped where it was";
    EXPECT_DOUBLE_EQ(state_.smoothScroll.targetY, reached);
    // A sideways step must leave the vertical offset alone.
    StepAfter(50.0);
    EXPECT_DOUBLE_EQ(pane.scroll_y, reached);

    // The list view scrolls sideways; a vertical request then starts from its offset too.
    pane.view_mode = quorl::ui::ViewMode::kList;
    // Puts the vertical offset back and ends the sideways scroll by hand, so the next request
    // starts a new scroll.
    pane.scroll_y = 0.0;
    state_.smoothScroll.active = false;
    quorl::ScrollActivePaneBy(state_, 400.0f, true);
    ASSERT_DOUBLE_EQ(state_.smoothScroll.targetX, 400.0);
    StepAfter(16.0);
    const double sideways = pane.scroll_x;
    ASSERT_GT(sideways, 0.0);
    ASSERT_LT(sideways, 400.0);
    quorl::ScrollActivePaneBy(state_, 30.0f, false);
    EXPECT_FALSE(state_.smoothScroll.horizontal);
    EXPECT_DOUBLE_EQ(state_.smoothScroll.targetX, sideways);
    EXPECT_DOUBLE_EQ(pane.scroll_x, sideways);
}

TEST_F(PaneScrollTest, CollapsingAGroupWhoseHeaderScrolledAwayBringsTheHeaderToTheTop) {
    Pane& pane = ActivePaneWithGroups();
    const std::vector<quorl::ui::ListGroup> groups = Groups(pane);
    ASSERT_EQ(groups.size(), 3u);
    ASSERT_EQ(groups[1].first_row, 100);

    // Row 150 at the top: the second group's header lies far above the item area.
    const Placement start = Place(pane, 150);
    // Measured at offset zero, the distance from the top of the area to row 150 is the offset that
    // brings the row there.
    pane.scroll_y = start.item.top - start.area.top;
    const Placement first = Place(pane, 100);
    // The header is a band of 34 DIP right above the group's first row, and Place measures rows
    // only, so its top is derived from row 100.
    const double header_top = first.item.top - 34.0 * state_.renderer.scale;
    ASSERT_GT(first.area.top - header_top, 0.5);
    // Scrolling up by the hidden distance puts the header on the top edge. That distance is the
    // fifty rows from 100 to 149 plus the header itself.
    const double expected = pane.scroll_y - (first.area.top - header_top);
    // A running scroll with a target elsewhere, which the collapse has to stop; otherwise its next
    // step would move the header away again.
    state_.smoothScroll.active = true;
    state_.smoothScroll.targetY = 5000.0;
    const uint64_t version = pane.collapsed_groups_version;

    quorl::ToggleListGroup(state_, 0, 1, false);
    EXPECT_NEAR(pane.scroll_y, expected, 1e-3);
    EXPECT_DOUBLE_EQ(state_.smoothScroll.targetY, pane.scroll_y);
    EXPECT_FALSE(state_.smoothScroll.active);
    // Collapsed groups are kept per folder path, by the group's key and not its index.
    EXPECT_TRUE(pane.collapsed_groups[pane.path].contains(groups[1].key));
    EXPECT_GT(pane.collapsed_groups_version, version);
    // A collapsed group stays in the table with its flag set, so index 1 still names it for the
    // second click.
    ASSERT_EQ(Groups(pane).size(), 3u);
    EXPECT_TRUE(Groups(pane)[1].collapsed);

    // Its header now at the top edge, the next click expands it where it stands.
    quorl::ToggleListGroup(state_, 0, 1, false);
    EXPECT_NEAR(pane.scroll_y, expected, 1e-3);
    EXPECT_FALSE(pane.collapsed_groups[pane.path].contains(groups[1].key));
    EXPECT_FALSE(Groups(pane)[1].collapsed);
}

TEST_F(PaneScrollTest, TheSelectFlagSelectsTheGroupsRows) {
    Pane& pane = ActivePaneWithGroups();
    // Row 3 lies outside the group, so its absence from the expected rows shows that the click
    // replaces the selection instead of adding to it.
    pane.SelectOnly(3);
    quorl::ToggleListGroup(state_, 0, 2, true);
    std::vector<int32_t> expected;
    for (int32_t row = 200; row < 300; ++row) expected.push_back(row);
    EXPECT_EQ(pane.SelectedRows(), expected);
    EXPECT_TRUE(pane.collapsed_groups[pane.path].empty()) << "selecting collapses nothing";
}

TEST_F(PaneScrollTest, AHeaderClickWithoutGroupsThatCoverEveryRowDoesNothing) {
    const struct {
        const char* name;
        bool stale;
        quorl::ui::ViewMode mode;
        int32_t group;
    } cases[] = {
        {"groups that end short of the rows", true, quorl::ui::ViewMode::kDetails, 1},
        {"the list view", false, quorl::ui::ViewMode::kList, 1},
        {"a group past the table", false, quorl::ui::ViewMode::kDetails, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Pane& pane = ActivePaneWithGroups();
        ASSERT_EQ(Groups(pane).size(), 3u);
        if (c.stale) {
            // The cached table, as if it were made for one row fewer than the view shows.
            auto shorter = std::make_shared<std::vector<quorl::ui::ListGroup>>(*pane.groups);
            // The last group drops from 100 rows to 99, so the table covers 299 of the 300 rows.
            // The change is made on a copy, which then replaces the pane's table.
            --shorter->back().row_count;
            pane.groups = shorter;
        }
        pane.view_mode = c.mode;
        pane.SelectOnly(3);
        pane.scroll_y = 4000.0;
        const double scroll = pane.scroll_y;
        const uint64_t version = pane.collapsed_groups_version;
        // Both kinds of click are tried: the first would change the selection, the second the
        // collapsed groups and perhaps the offset.
        quorl::ToggleListGroup(state_, 0, c.group, true);
        quorl::ToggleListGroup(state_, 0, c.group, false);
        EXPECT_EQ(pane.SelectedRows(), std::vector<int32_t>{3});
        EXPECT_EQ(pane.collapsed_groups_version, version);
        EXPECT_TRUE(pane.collapsed_groups[pane.path].empty());
        EXPECT_DOUBLE_EQ(pane.scroll_y, scroll);
    }
}

}  // namespace

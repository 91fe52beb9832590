// Bringing a row into view: the offsets of a pane after a row was chosen, measured against the
// rows as the renderer places them.

#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/active_tab.h"
#include "app/app_state.h"
#include "app/pane_listing.h"
#include "app/pane_navigation.h"
#include "app/pane_scroll.h"
#include "app/row_presentation.h"
#include "fs/work_item.h"
#include "tests/app/pane_test_support.h"
#include "ui/active_pane_queries.h"
#include "ui/pane_view.h"

namespace {

using quorl::app::Pane;

// Enough rows that the listing is taller than the item area of an 800 pixel high window; the
// clamping test asserts this before it relies on it.
constexpr int kRows = 200;

// GoogleTest builds a new fixture for each test, so a DPI scale, row height or window size changed
// in one test does not reach the next.
class PaneScrollTest : public testing::Test {
protected:
    void SetUp() override {
        quorl::test::UseTestStrings();
        state_.compositor.width = 1280;
        state_.compositor.height = 800;
    }

    // One layout tab with one pane at C:\Data listing kRows entries named "f000" to "f199"; every
    // tenth is a folder and, when asked, row 7 is hidden.
    Pane& ActivePaneWithRows(bool hide_row_7 = false) {
        // Clearing first puts the new tab at index 0, which active_tab and SyncLayout below rely
        // on. It also destroys the panes of an earlier call, so a reference from that call must
        // not be used afterwards.
        state_.tabs.tabs.clear();
        // The tab owns its pane through a unique_ptr, so this reference stays good when a test
        // appends another tab and the tab vector moves its elements.
        Pane& pane = *quorl::test::AddLayoutTab(state_, {L"\\\\?\\C:\\Data"})[0];
        state_.tabs.active_tab = 0;
        state_.tabs.tabs[0]->SyncLayout();
        quorl::SyncActiveTab(state_);
        auto entries = std::make_shared<std::vector<quorl::fs::DirEntry>>();
        for (int i = 0; i < kRows; ++i) {
            quorl::fs::DirEntry entry;
            // "f%03d" writes four characters and the terminator for rows up to 199, so eight units
            // are enough.
            wchar_t name[8];
            swprintf(name, 8, L"f%03d", i);
            entry.name = name;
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
        D2D1_RECT_F item;
        D2D1_RECT_F area;
    };
    // The view is built anew on each call, so the rectangles follow the current scroll_y. The
    // position counts shown rows, which equals the listing row only while nothing before it is
    // hidden or filtered out.
    Placement Place(Pane& pane, int32_t position) {
        quorl::ui::PaneView view;
        quorl::BuildRowPresentation(view, &pane, &state_.places);
        // The cell is that of the active pane, so the placement means nothing for a pane of
        // another tab.
        const D2D1_RECT_F cell = quorl::ActivePaneRect(state_);
        return Placement{state_.renderer.PaneItemRect(view, cell, position), state_.renderer.PaneContentRect(view, cell)};
    }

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
    // Row 148 lies two rows above the one just aligned with the bottom, so it is already in view.
    quorl::EnsureRowVisible(state_, pane, 148);
    EXPECT_DOUBLE_EQ(pane.scroll_y, scrolled) << "a row already in view moves nothing";

    quorl::EnsureRowVisible(state_, pane, 20);
    Placement high = Place(pane, 20);
    EXPECT_NEAR(high.item.top, high.area.top, 0.01f);
    EXPECT_LT(pane.scroll_y, scrolled);

    // The first row's top is the top of the listing, so aligning it must give exactly 0, not
    // merely something close to it.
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
    constexpr int kFarRows = 170000;
    Pane& pane = ActivePaneWithRows();
    auto entries = std::make_shared<std::vector<quorl::fs::DirEntry>>(kFarRows);
    // Only the names are filled in; the other fields keep their defaults, as placement needs
    // nothing but the row count and height.
    for (int i = 0; i < kFarRows; ++i) (*entries)[static_cast<size_t>(i)].name = std::to_wstring(i);
    pane.SetListing(entries);

    // The chosen row is 169998, and its bottom lies at 169999 * 105.75 = 17977394.25 pixels. Less
    // an area of at most 1600 pixels, the offset still passes 2^24 = 16777216, which the next line
    // makes sure of.
    quorl::EnsureRowVisible(state_, pane, kFarRows - 2);
    ASSERT_GT(pane.scroll_y, 16777216.0);
    Placement placed = Place(pane, kFarRows - 2);
    // Compared exactly, without the 0.01 allowed elsewhere: 105.75 has an exact float value, and a
    // leftover error of the alignment would show here.
    EXPECT_EQ(placed.item.bottom, placed.area.bottom);
    EXPECT_EQ(placed.item.bottom - placed.item.top, 105.75f);

    // And back up to a row that lay 17 million pixels above the viewport.
    quorl::EnsureRowVisible(state_, pane, 1001);
    placed = Place(pane, 1001);
    EXPECT_EQ(placed.item.top, placed.area.top);
}

TEST_F(PaneScrollTest, RowsThatAreNotShownLeaveTheOffsetsAlone) {
    Pane& pane = ActivePaneWithRows(true);
    // An offset away from 0 makes both a reset and a scroll visible. Each case must leave it in
    // place for the next one.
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
    // EnsureRowVisible takes a row of the listing, here 199, and has to turn it into a position
    // among the shown rows; taken as a position, 199 would scroll one row too far.
    quorl::EnsureRowVisible(state_, pane, 199);
    // The hidden row is left out, so the last row sits at position 198 of the view.
    Placement last = Place(pane, 198);
    EXPECT_NEAR(last.item.bottom, last.area.bottom, 0.01f);
}

TEST_F(PaneScrollTest, ClampingKeepsOffsetsAndTheSmoothTargetInsideTheRows) {
    Pane& pane = ActivePaneWithRows();
    const double max_y = quorl::MaxVerticalScroll(state_);
    ASSERT_GT(max_y, 0.0);
    pane.scroll_y = max_y + 900.0f;
    // The offset is too large while the target is too small, and the second half swaps them, so
    // each value is seen to be clamped on its own at both ends.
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
    state_.smoothScroll.active = true;
    // The target starts away from the final offset, so the check below proves that it was
    // rewritten. A scroll still running towards 0 would carry the row out of view again.
    state_.smoothScroll.targetY = 0.0f;
    // The rows are named in lower case, so "F190" finds row 190 only when letter case is ignored.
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
    // active_tab stays 0, so the pane of this second tab is not the active one though it shows the
    // same rows.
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
    state_.smoothScroll.targetY = 640.0f;
    quorl::LoadTabLocation(state_, pane, L"\\\\?\\C:\\Other", 0);
    EXPECT_FALSE(state_.smoothScroll.active);
    EXPECT_DOUBLE_EQ(state_.smoothScroll.targetY, 0.0f);
}

TEST_F(PaneScrollTest, AListingThatSelectsARememberedNameBringsTheCaretIntoView) {
    Pane& pane = ActivePaneWithRows();
    // This copy of the shared pointer keeps the rows alive when the pane drops its listing on the
    // next line.
    const quorl::app::ListingSnapshot rows = pane.listing;
    pane.SetListing(nullptr);
    // The result below carries this generation and the pane's own path, so it is the answer the
    // pane is waiting for.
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

}  // namespace

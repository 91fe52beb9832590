// The positions of a pane's view: how many there are and where a row of the listing stands.

#include "ui/view_model/pane_view.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/index_clients/content_result_store.h"

namespace quorl::ui {
namespace {

// Checks how a pane's view counts its rows and maps between listing rows and shown positions.
// ViewOf builds a fresh PaneView from the ViewRow in a table entry, and one of three functions is
// then called on that view. Content results win over a visible-row list, which wins over the plain
// listing. The last two tables run in opposite directions: from a listing row to its position, and
// from a position back to its listing row.
struct ViewRow {
    const char* name;
    // Content results with this many visible rows; negative for none.
    int64_t content_count;
    // Tells a missing list from an empty one: with the flag and no rows the view counts 0, while
    // without it a nine-entry listing counts 9.
    bool with_visible_rows;
    std::vector<int32_t> visible_rows;
    const wchar_t* filter;
    bool kept_on_screen;
    // Listing entries; negative for no listing.
    int64_t listing_size;
    size_t item_rows;
    bool pending = false;
};

PaneView ViewOf(const ViewRow& row) {
    PaneView view;
    if (row.content_count >= 0) {
        auto store = std::make_shared<index::ContentResultStore>();
        // Sets the number of visible rows and stores no page, so these tables rest on the count
        // and not on loaded rows.
        store->ReplaceView(static_cast<uint64_t>(row.content_count));
        view.content_results = store;
    }
    if (row.with_visible_rows) view.visible_rows = std::make_shared<const std::vector<int32_t>>(row.visible_rows);
    view.filter_text = row.filter;
    view.flag_b = row.kept_on_screen;
    if (row.listing_size >= 0) {
        // The entries are default-made, since only their number matters here. A size of 0 gives an
        // empty listing, which differs from the null left by a negative size.
        view.listing = std::make_shared<const std::vector<fs::DirEntry>>(static_cast<size_t>(row.listing_size));
    }
    view.item_rows.resize(row.item_rows);
    view.listing_pending = row.pending;
    return view;
}

TEST(PaneViewTest, TheRowCountComesFromWhatTheViewShows) {
    struct Row {
        ViewRow view;
        uint64_t expected;
    };
    // Several sources are set at once to pin down which one wins: in the first entry 40 content
    // results beat two visible rows, nine listing entries and three item rows. A pending listing
    // blanks the listing and the item rows, but not content results or an existing visible-row
    // list.
    const Row rows[] = {
        {{"content results count the store's visible rows", 40, true, {1, 2}, L"x", true, 9, 3}, 40},
        {{"filtered rows count the visible-row list", -1, true, {4, 1, 7}, L"x", true, 9, 3}, 3},
        {{"an empty visible-row list shows nothing", -1, true, {}, L"", false, 9, 0}, 0},
        {{"a filter whose rows are not computed counts none", -1, false, {}, L"rep", false, 9, 3}, 0},
        {{"a listing only kept on screen counts none", -1, false, {}, L"", true, 9, 3}, 0},
        {{"otherwise the whole listing", -1, false, {}, L"", false, 9, 3}, 9},
        {{"without a listing the item rows", -1, false, {}, L"", false, -1, 3}, 3},
        {{"nothing at all", -1, false, {}, L"", false, -1, 0}, 0},
        {{"a pending listing counts none", -1, false, {}, L"", false, 9, 3, true}, 0},
        {{"a pending listing without a listing counts none", -1, false, {}, L"", false, -1, 3, true}, 0},
        {{"content results count while a listing is pending", 40, false, {}, L"", false, 9, 0, true}, 40},
        {{"shown rows count while a listing is pending", -1, true, {2, 0}, L"", false, 9, 0, true}, 2},
    };
    for (const Row& row : rows) EXPECT_EQ(PaneViewRowCount(ViewOf(row.view)), row.expected) << row.view.name;
}

TEST(PaneViewTest, ARowStandsAtItsPlaceInTheView) {
    struct Row {
        ViewRow view;
        int32_t row;
        int32_t expected;
    };
    // In {8, 3, 5} listing row 5 sits at index 2, and row 4 is absent, which gives -1. The list is
    // not sorted, so a lookup that relied on order would fail here.
    const Row rows[] = {
        {{"a negative row is nowhere", -1, false, {}, L"", false, 9, 0}, -1, -1},
        {{"a negative row among content results", 40, false, {}, L"", false, -1, 0}, -2, -1},
        {{"content results stand in row order", 40, true, {5, 6}, L"", false, -1, 0}, 12, 12},
        {{"past the content results", 40, false, {}, L"", false, -1, 0}, 40, -1},
        {{"an unfiltered listing stands in row order", -1, false, {}, L"", false, 9, 0}, 4, 4},
        {{"past the listing", -1, false, {}, L"", false, 9, 0}, 9, -1},
        {{"a listing only kept on screen shows no row", -1, false, {}, L"", true, 9, 0}, 4, -1},
        {{"a filtered row at its position", -1, true, {8, 3, 5}, L"", false, 9, 0}, 5, 2},
        {{"a filtered row found even while kept on screen", -1, true, {8, 3, 5}, L"", true, 9, 0}, 8, 0},
        {{"a row the filter hides", -1, true, {8, 3, 5}, L"", false, 9, 0}, 4, -1},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(PaneViewVisibleIndex(ViewOf(row.view), row.row), row.expected) << row.view.name;
    }
}

TEST(PaneViewTest, APositionMapsToItsListingIndex) {
    struct Row {
        ViewRow view;
        int64_t position;
        int32_t expected;
    };
    // Position 1 in {8, 3, 5} leads to listing row 3, and position 3 is one past the end. A
    // pending listing gives -1 even for position 5, which its nine entries would hold.
    const Row rows[] = {
        {{"a negative position", -1, false, {}, L"", false, 9, 0}, -1, -1},
        {{"content results map one to one", 40, true, {5, 6}, L"", false, -1, 0}, 7, 7},
        {{"through the shown rows", -1, true, {8, 3, 5}, L"", false, 9, 0}, 1, 3},
        {{"past the shown rows", -1, true, {8, 3, 5}, L"", false, 9, 0}, 3, -1},
        {{"an unfiltered listing maps one to one", -1, false, {}, L"", false, 9, 0}, 8, 8},
        {{"a filter not computed yet maps nothing", -1, false, {}, L"a", false, 9, 0}, 0, -1},
        {{"a pending listing maps nothing", -1, false, {}, L"", false, 9, 0, true}, 0, -1},
        {{"a pending listing maps no later row", -1, false, {}, L"", false, 9, 0, true}, 5, -1},
        {{"content results map to themselves while a listing is pending", 40, false, {}, L"", false, 9, 0, true},
         39, 39},
        {{"shown rows map while a listing is pending", -1, true, {8, 3, 5}, L"", false, 9, 0, true}, 2, 5},
        {{"a negative position with shown rows", -1, true, {8, 3, 5}, L"", false, 9, 0}, -1, -1},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(PaneViewSourceIndex(ViewOf(row.view), row.position), row.expected) << row.view.name;
    }
}

}  // namespace
}  // namespace quorl::ui

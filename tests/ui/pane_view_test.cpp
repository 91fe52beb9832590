// The positions of a pane's view: how many there are and where a row of the listing stands.

#include "ui/pane_view.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace quorl::ui {
namespace {

// A flat description of a view that fits on one table line. The name serves only as the failure
// message.
struct ViewRow {
    const char* name;
    bool content;
    uint64_t content_count;
    bool with_visible_rows;
    std::vector<int32_t> visible_rows;
    bool waiting;
    uint64_t listing_size;
};

PaneView ViewOf(const ViewRow& row) {
    PaneView view;
    view.shows_content_results = row.content;
    view.content_row_count = row.content_count;
    // A null list means no filter result, while an empty one means that the filter matched
    // nothing; the separate flag lets a table row state either.
    if (row.with_visible_rows) view.visible_rows = std::make_shared<const std::vector<int32_t>>(row.visible_rows);
    view.waiting_for_listing = row.waiting;
    view.listing_size = row.listing_size;
    return view;
}

// The sources have an order of precedence: content results, then the visible-row list, then the
// waiting state, then the listing size. The first row sets all four and still expects 40, not the
// list's 2; the second expects the list's 3 although the pane is waiting.
TEST(PaneViewTest, TheRowCountComesFromWhatTheViewShows) {
    struct Row {
        ViewRow view;
        uint64_t expected;
    };
    const Row rows[] = {
        {{"content results count the store's visible rows", true, 40, true, {1, 2}, true, 9}, 40},
        {{"filtered rows count the visible-row list", false, 0, true, {4, 1, 7}, true, 9}, 3},
        {{"an empty visible-row list shows nothing", false, 0, true, {}, false, 9}, 0},
        {{"a pane waiting for its listing shows nothing", false, 0, false, {}, true, 9}, 0},
        {{"otherwise the whole listing", false, 0, false, {}, false, 9}, 9},
    };
    for (const Row& row : rows) EXPECT_EQ(PaneViewRowCount(ViewOf(row.view)), row.expected) << row.view.name;
}

// Maps a listing row to its position on screen, or -1 if it is not shown. With the list {8, 3, 5},
// row 5 stands at position 2 and row 4 is absent. Content results ignore such a list, so row 12
// stays at 12, and a list that is present outranks waiting.
TEST(PaneViewTest, ARowStandsAtItsPlaceInTheView) {
    struct Row {
        ViewRow view;
        int32_t row;
        int32_t expected;
    };
    const Row rows[] = {
        {{"a negative row is nowhere", false, 0, false, {}, false, 9}, -1, -1},
        {{"a negative row among content results", true, 40, false, {}, false, 0}, -2, -1},
        {{"content results stand in row order", true, 40, true, {5, 6}, false, 0}, 12, 12},
        {{"an unfiltered listing stands in row order", false, 0, false, {}, false, 9}, 4, 4},
        {{"a waiting pane shows no row", false, 0, false, {}, true, 9}, 4, -1},
        {{"a filtered row at its position", false, 0, true, {8, 3, 5}, false, 9}, 5, 2},
        {{"a filtered row found even while waiting", false, 0, true, {8, 3, 5}, true, 9}, 8, 0},
        {{"a row the filter hides", false, 0, true, {8, 3, 5}, false, 9}, 4, -1},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(PaneViewVisibleIndex(ViewOf(row.view), row.row), row.expected) << row.view.name;
    }
}

}  // namespace
}  // namespace quorl::ui

// The item layout of every view mode: cells, the parts of an item, ranges, steps, groups, and rows so
// far down that a float could no longer tell them apart.

#include "ui/view_model/item_layout.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/ui/rect_checks.h"

namespace quorl::ui {
namespace {

// The expected edges in pixels, written in the same left, top, right, bottom order as D2D1_RECT_F.
struct Box {
    float left, top, right, bottom;
};

// Checks each edge by itself and lets the test go on after a mismatch, so one run shows every edge
// that is off. The tolerance of 0.001 absorbs float rounding but still catches an error of a tenth
// of a pixel.
void ExpectBox(const D2D1_RECT_F& actual, const Box& expected, const char* what) {
    EXPECT_NEAR(actual.left, expected.left, 0.001f) << what;
    EXPECT_NEAR(actual.top, expected.top, 0.001f) << what;
    EXPECT_NEAR(actual.right, expected.right, 0.001f) << what;
    EXPECT_NEAR(actual.bottom, expected.bottom, 0.001f) << what;
}

// Takes scroll_y before scroll_x, the reverse of BuildItemLayout, so that tests which scroll only
// downwards can stop early in the argument list. Keep the swap in mind when passing both: the list
// tests give 0.0 first and the horizontal offset second. A row_height of 0 asks for the mode's own
// height, and null groups mean an ungrouped view.
ItemLayout Build(ViewMode mode, D2D1_RECT_F area, uint64_t count, float scale = 1.0f, double scroll_y = 0.0,
                 double scroll_x = 0.0, float row_height = 0.0f, const std::vector<ListGroup>* groups = nullptr) {
    return BuildItemLayout(mode, area, count, scroll_x, scroll_y, scale, row_height, groups);
}

ListGroup Group(int32_t first, int32_t count, bool collapsed = false) {
    ListGroup group;
    group.first_row = first;
    group.row_count = count;
    group.collapsed = collapsed;
    return group;
}

TEST(ItemLayoutTest, CellsOfEachMode) {
    const struct {
        const char* name;
        ViewMode mode;
        D2D1_RECT_F area;
        uint64_t count;
        float scale;
        // The cells side by side across the area, at least 1 even when the area is narrower than a
        // cell or a list is empty. For a list it is the number of columns the items need, which
        // may reach beyond the area.
        int32_t columns;
        // Stays 1 outside the list mode. In a list it is the number of whole lines that fit: 100 /
        // 24 gives 4.
        int32_t rows;
        float cell_width;
        float cell_height;
        double content_width;
        // Whole lines times the cell height: 20 large icons in 8 columns need 3 lines, and 3 * 148
        // = 444. A list scrolls sideways instead, so its height is that of the area, and its width
        // is 3 columns * 220 = 660 for 10 items in 4 rows.
        double content_height;
    } cases[] = {
        {"large icons fill 1000 with 8 cells", ViewMode::kLargeIcons, {0, 0, 1000, 600}, 20, 1, 8, 1, 125, 148, 1000,
         444},
        {"narrower than one cell", ViewMode::kLargeIcons, {10, 0, 90, 600}, 5, 1, 1, 1, 80, 148, 80, 740},
        {"extra-large at scale 2", ViewMode::kExtraLargeIcons, {0, 0, 272, 900}, 3, 2, 1, 1, 272, 292, 272, 876},
        {"extra-large at scale 2, two cells", ViewMode::kExtraLargeIcons, {0, 0, 600, 900}, 3, 2, 2, 1, 300, 292,
         600, 584},
        {"medium icons", ViewMode::kMediumIcons, {0, 0, 520, 400}, 6, 1, 5, 1, 104, 100, 520, 200},
        {"small icons", ViewMode::kSmallIcons, {0, 0, 300, 400}, 5, 1, 2, 1, 150, 28, 300, 84},
        {"tiles at scale 1.5", ViewMode::kTiles, {0, 0, 900, 400}, 5, 1.5f, 2, 1, 450, 108, 900, 324},
        {"list holds 4 rows in 100", ViewMode::kList, {0, 0, 500, 100}, 10, 1, 3, 4, 220, 24, 660, 100},
        {"list without items", ViewMode::kList, {0, 0, 500, 100}, 0, 1, 1, 4, 220, 24, 0, 100},
        {"details, default row height", ViewMode::kDetails, {0, 0, 400, 300}, 10, 1, 1, 1, 370, 28, 370, 280},
        {"content", ViewMode::kContent, {0, 0, 400, 300}, 10, 2, 1, 1, 400, 152, 400, 1520},
    };
    for (const auto& c : cases) {
        const ItemLayout layout = Build(c.mode, c.area, c.count, c.scale);
        EXPECT_EQ(layout.columns, c.columns) << c.name;
        EXPECT_EQ(layout.rows, c.rows) << c.name;
        EXPECT_FLOAT_EQ(layout.cell_width, c.cell_width) << c.name;
        EXPECT_FLOAT_EQ(layout.cell_height, c.cell_height) << c.name;
        EXPECT_DOUBLE_EQ(layout.content_width, c.content_width) << c.name;
        EXPECT_DOUBLE_EQ(layout.content_height, c.content_height) << c.name;
        // In a list the index runs down a column before moving to the next one; in the other modes
        // it runs along a line.
        EXPECT_EQ(layout.column_major, c.mode == ViewMode::kList) << c.name;
    }
}

TEST(ItemLayoutTest, ExtraLargeThumbnailStaysAtItsPixelSize) {
    const ItemLayout wide = Build(ViewMode::kExtraLargeIcons, {0, 0, 272, 900}, 1, 2.0f);
    EXPECT_FLOAT_EQ(wide.icon_size, 240.0f);
    EXPECT_FLOAT_EQ(wide.thumb_height, 180.0f);
    // 240 x 180 in a cell of 272: 16 pixels each side, 16 below the top.
    ExpectBox(wide.ThumbnailRect(0), {16, 16, 256, 196}, "thumbnail at scale 2");
    // The icon is a square with the box's height of 180, centred in its width of 240: 16 + (240 -
    // 180) / 2 = 46.
    ExpectBox(wide.IconRect(0), {46, 16, 226, 196}, "the icon square stands in the box");
    ExpectBox(wide.NameRect(0), {16, 208, 256, 284}, "name below the box");

    const ItemLayout narrow = Build(ViewMode::kExtraLargeIcons, {0, 0, 200, 900}, 1, 1.0f);
    // The cell is 200 wide with a margin of 8 on each side, which leaves 184, less than the 240
    // wanted. The height follows the width: 184 * 3 / 4 = 138, so the box ends at 8 + 138 = 146.
    ExpectBox(narrow.ThumbnailRect(0), {8, 8, 192, 146}, "a narrow cell shrinks the box, keeping 4:3");
}

TEST(ItemLayoutTest, DetailsAreNarrowedByTheirGutters) {
    // Each gutter is the smaller of a scaled fixed width and a share of the area: 8 or a quarter
    // on the left, 22 or a half on the right. The shares add up to less than the whole, so the
    // rows keep some width in a very narrow area, here 40 - 8 - 20 = 12.
    const ItemLayout narrow = Build(ViewMode::kDetails, {0, 0, 40, 100}, 3);
    EXPECT_FLOAT_EQ(narrow.area.left, 8.0f) << "a quarter of 40 would be 10";
    EXPECT_FLOAT_EQ(narrow.area.right, 20.0f) << "half of 40 is below 22";
    EXPECT_FLOAT_EQ(narrow.cell_width, 12.0f);

    ExpectBox(DetailsRowsArea({100, 0, 500, 10}, 1.0f), {108, 0, 478, 10}, "wide");
    ExpectBox(DetailsRowsArea({100, 0, 500, 10}, 2.0f), {116, 0, 456, 10}, "scale 2");
    ExpectBox(DetailsRowsArea({100, 0, 100, 10}, 1.0f), {100, 0, 100, 10}, "no width");
    // The right edge lies left of the left one, so the width counts as zero and both edges come
    // back at 100.
    ExpectBox(DetailsRowsArea({100, 0, 90, 10}, 1.0f), {100, 0, 100, 10}, "inverted: never crosses");
    EXPECT_FLOAT_EQ(Build(ViewMode::kDetails, {0, 0, 400, 100}, 3, 1.0f, 0, 0, 34).cell_height, 34.0f);
    // A negative row height is treated like 0 and gives the default of 28.
    EXPECT_FLOAT_EQ(Build(ViewMode::kDetails, {0, 0, 400, 100}, 3, 1.0f, 0, 0, -5).cell_height, 28.0f);
}

TEST(ItemLayoutTest, ScrollBelowZeroAndTinyScalesAreRaised) {
    // Had the offsets been kept, the first cell would start at (3, 40) instead of the origin. The
    // scale of 0.25 is raised to 0.5, which halves the 148 of a large icon's cell to 74.
    const ItemLayout layout = Build(ViewMode::kLargeIcons, {0, 0, 1000, 600}, 20, 0.25f, -40.0, -3.0);
    EXPECT_EQ(layout.scroll_x, 0.0);
    EXPECT_EQ(layout.scroll_y, 0.0);
    EXPECT_FLOAT_EQ(layout.scale, 0.5f);
    EXPECT_FLOAT_EQ(layout.cell_height, 74.0f);
    ExpectBox(layout.ItemRect(0), {0, 0, layout.cell_width, 74}, "first cell at the origin");
}

TEST(ItemLayoutTest, PlacementAndHitsOfGridAndList) {
    const ItemLayout grid = Build(ViewMode::kLargeIcons, {100, 50, 1100, 650}, 20, 1.0f, 20.0);
    ExpectBox(grid.ItemRect(9), {225, 178, 350, 326}, "second line, second cell");
    EXPECT_EQ(grid.ItemAt(225, 178), 9);
    EXPECT_EQ(grid.ItemAt(224.9f, 178), 8);
    EXPECT_EQ(grid.ItemAt(225, 177.9f), 1);
    EXPECT_EQ(grid.ItemAt(99.9f, 100), -1) << "left of the area";
    // The last line holds items 16 to 19 in its first four cells.
    EXPECT_EQ(grid.ItemAt(100 + 3 * 125 + 1, 50 - 20 + 2 * 148 + 1), 19);
    EXPECT_EQ(grid.ItemAt(100 + 4 * 125 + 1, 50 - 20 + 2 * 148 + 1), -1) << "the empty part of the last line";
    EXPECT_EQ(grid.ItemAt(100 + 1, 50 - 20 + 3 * 148 + 1), -1) << "below the last line";

    const ItemLayout list = Build(ViewMode::kList, {0, 0, 500, 100}, 10, 1.0f, 0.0, 100.0);
    ExpectBox(list.ItemRect(5), {120, 24, 340, 48}, "column 1, line 1, scrolled by 100");
    EXPECT_EQ(list.ItemAt(121, 25), 5);
    // Four lines of 24 end at 96, so the last 4 pixels of the area belong to no item.
    EXPECT_EQ(list.ItemAt(10, 99), -1) << "the fifth line of a 4-row list";
    EXPECT_EQ(list.ItemAt(341, 49), -1) << "the third column has only two items";
    // A step sideways in a list skips a whole column of 4, and a step down moves to the next
    // index. In the grid it is the other way round: down skips a line of 8.
    EXPECT_EQ(list.StepIndex(1, 1, 0), 5);
    EXPECT_EQ(list.StepIndex(1, 0, 1), 2);
    EXPECT_EQ(list.StepIndex(9, 1, 0), 9) << "clamped to the last item";
    EXPECT_EQ(grid.StepIndex(3, 0, 1), 11);
    EXPECT_EQ(grid.StepIndex(3, 0, -1), 0);
    // -7 becomes 0 and then steps to 1. Clamping only the result would give 0.
    EXPECT_EQ(grid.StepIndex(-7, 1, 0), 1) << "the current index is clamped first";

    // The index just before the first item and the one just past the last.
    for (const int32_t outside : {-1, 20}) {
        EXPECT_TRUE(IsZero(grid.ItemRect(outside))) << outside;
        EXPECT_TRUE(IsZero(grid.NameRect(outside))) << outside;
        EXPECT_TRUE(IsZero(grid.IconRect(outside))) << outside;
    }
}

TEST(ItemLayoutTest, PartsOfAnItem) {
    const ItemLayout large = Build(ViewMode::kLargeIcons, {0, 0, 1000, 600}, 1);
    // One item still gets a cell of 125, since the columns follow from the width of the area. The
    // 96 wide box is centred: (125 - 96) / 2 = 14.5.
    ExpectBox(large.ThumbnailRect(0), {14.5f, 8, 110.5f, 104}, "large thumbnail");
    ExpectBox(large.IconRect(0), {14.5f, 8, 110.5f, 104}, "large icon");
    ExpectBox(large.NameRect(0), {8, 110, 117, 148}, "large name");
    // The info line shares the lower edge of the name's box and lies inside it.
    ExpectBox(large.InfoLineRect(0), {8, 128, 117, 148}, "large info line");

    const ItemLayout details = Build(ViewMode::kDetails, {0, 0, 400, 300}, 1);
    ExpectBox(details.IconRect(0), {16, 6, 32, 22}, "details icon");
    ExpectBox(details.ThumbnailRect(0), {16, 6, 32, 22}, "details thumbnail is the icon");
    ExpectBox(details.NameRect(0), {40, 1, 370, 27}, "details name");
    ExpectBox(details.InfoLineRect(0), {40, 26, 370, 48}, "details second line");

    const ItemLayout tiles = Build(ViewMode::kTiles, {0, 0, 280, 300}, 1);
    ExpectBox(tiles.IconRect(0), {8, 12, 56, 60}, "tile icon");
    ExpectBox(tiles.NameRect(0), {66, 7, 272, 31}, "tile name");
    ExpectBox(tiles.InfoLineRect(0), {66, 32, 272, 54}, "tile second line");

    const ItemLayout small = Build(ViewMode::kSmallIcons, {0, 0, 144, 300}, 1);
    ExpectBox(small.NameRect(0), {32, 1, 136, 27}, "small-icon name");
    // Small icons and lists have no second line, which an all-zero rectangle reports.
    EXPECT_TRUE(IsZero(small.InfoLineRect(0)));
    EXPECT_TRUE(IsZero(Build(ViewMode::kList, {0, 0, 500, 100}, 1).InfoLineRect(0)));
}

TEST(ItemLayoutTest, RangesAndPages) {
    // 100 details rows of 28 in an area 560 high.
    const ItemLayout rows = Build(ViewMode::kDetails, {0, 100, 400, 660}, 100, 1.0f, 280.0);
    // The range reaches one line past what the area touches on both sides. Offset 280 is the top
    // of row 10, so it starts at 9; the lower edge at 840 is the top of row 30, so it ends at 31.
    EXPECT_EQ(rows.VisibleRange(), std::make_pair(9, 31));
    EXPECT_EQ(rows.ItemRangeInSpan(100, 155), std::make_pair(9, 12));
    EXPECT_EQ(rows.ItemRangeInSpan(155, 100), std::make_pair(-1, -1)) << "an inverted span";
    // 560 / 28 is 20 whole rows, less one, so that a page step keeps a row of the previous page in
    // view.
    EXPECT_EQ(rows.PageItemCount(), 19);
    EXPECT_DOUBLE_EQ(rows.MaxScrollY(), 2240.0);
    EXPECT_DOUBLE_EQ(rows.MaxScrollX(), 0.0);
    const ItemLayout end = Build(ViewMode::kDetails, {0, 100, 400, 660}, 100, 1.0f, 2240.0);
    EXPECT_EQ(end.VisibleRange(), std::make_pair(79, 99));

    const ItemLayout grid = Build(ViewMode::kLargeIcons, {0, 0, 1000, 500}, 100, 1.0f, 148.0);
    EXPECT_EQ(grid.VisibleRange(), std::make_pair(0, 47));
    EXPECT_EQ(grid.PageItemCount(), 16);

    // 40 items in 10 columns of 4, scrolled to the third column.
    const ItemLayout list = Build(ViewMode::kList, {0, 0, 500, 100}, 40, 1.0f, 0.0, 440.0);
    EXPECT_EQ(list.VisibleRange(), std::make_pair(4, 23));
    // For a list the span runs along x. 0 to 10 is 440 to 450 in the content, inside column 2, so
    // columns 1 to 3 are returned, items 4 to 15.
    EXPECT_EQ(list.ItemRangeInSpan(0, 10), std::make_pair(4, 15));
    EXPECT_EQ(list.PageItemCount(), 4);
    EXPECT_DOUBLE_EQ(list.MaxScrollX(), 1700.0);
    EXPECT_DOUBLE_EQ(list.MaxScrollY(), 0.0);
}

TEST(ItemLayoutTest, NoItems) {
    // A group without rows is passed on purpose: the item count of 0 decides, not the group list.
    const std::vector<ListGroup> groups = {Group(0, 0)};
    const ItemLayout layout = Build(ViewMode::kDetails, {0, 0, 400, 300}, 0, 1.0f, 0, 0, 0, &groups);
    EXPECT_EQ(layout.VisibleRange(), std::make_pair(-1, -1));
    EXPECT_EQ(layout.ItemRangeInSpan(0, 300), std::make_pair(-1, -1));
    EXPECT_EQ(layout.StepIndex(0, 0, 1), -1);
    EXPECT_EQ(layout.ItemAt(100, 10), -1);
    EXPECT_EQ(layout.GroupCount(), 0) << "groups are ignored without items";
    EXPECT_EQ(layout.GroupAtOffset(0), -1);
    EXPECT_TRUE(IsZero(layout.ItemRect(0)));
}

class GroupedLayoutTest : public testing::Test {
protected:
    // Three groups: items 0-2, a collapsed 3-5 and 6-9; headers of 34, rows of 28 at scale 1.
    std::vector<ListGroup> groups_ = {Group(0, 3), Group(3, 3, true), Group(6, 4)};
    // The area starts at y 100 and is 200 high, so a content offset appears at 100 + offset -
    // scroll_y. The groups live as long as the test, so the pointer handed over stays valid.
    ItemLayout At(double scroll_y, ViewMode mode = ViewMode::kDetails) const {
        return Build(mode, {0, 100, 400, 300}, 10, 1.0f, scroll_y, 0, 0, &groups_);
    }
};

TEST_F(GroupedLayoutTest, HeadersTakeRoomAndACollapsedGroupOnlyItsHeader) {
    const ItemLayout layout = At(0);
    ASSERT_EQ(layout.GroupCount(), 3);
    // The first group takes 34 + 3 * 28 = 118, the collapsed one its header of 34 alone, so the
    // third starts at 152.
    EXPECT_EQ(layout.group_tops, (std::vector<double>{0, 118, 152}));
    EXPECT_DOUBLE_EQ(layout.content_height, 152 + 34 + 4 * 28);
    EXPECT_EQ(layout.visible_grouped_items, 7);
    ExpectBox(layout.ItemRect(1), {8, 162, 378, 190}, "second row of the first group");
    ExpectBox(layout.ItemRect(6), {8, 286, 378, 314}, "first row after the collapsed group");
    for (const int32_t hidden : {3, 4, 5}) {
        // Hidden items collapse to a rectangle of no height at the lower edge of their group's
        // header, 100 + 118 + 34 = 252.
        const D2D1_RECT_F rect = layout.ItemRect(hidden);
        EXPECT_EQ(rect.top, rect.bottom) << hidden;
        EXPECT_FLOAT_EQ(rect.top, 252) << hidden;
    }
    // Every point of the area, scanned, never hits a collapsed group's item.
    for (float y = 100; y < 300; y += 0.5f) {
        const int32_t item = layout.ItemAt(100, y);
        // The -1 returned on headers passes too, being below 3.
        EXPECT_TRUE(item < 3 || item > 5) << y;
    }
    EXPECT_EQ(layout.ItemAt(100, 120), -1) << "on the first header";
    EXPECT_EQ(layout.ItemAt(100, 134), 0);
    EXPECT_EQ(layout.ItemAt(100, 240), -1) << "on the collapsed group's header";
    EXPECT_EQ(layout.ItemAt(100, 287), 6);
    EXPECT_EQ(At(0, ViewMode::kTiles).GroupCount(), 0) << "only details and content are grouped";
    EXPECT_EQ(At(0, ViewMode::kContent).GroupCount(), 3);
}

TEST_F(GroupedLayoutTest, StepsJumpOverCollapsedGroups) {
    const ItemLayout layout = At(0);
    // Steps count shown items only. These are 0, 1, 2, 6, 7, 8, 9, so the item after 2 is 6.
    EXPECT_EQ(layout.StepIndex(2, 0, 1), 6);
    EXPECT_EQ(layout.StepIndex(6, 0, -1), 2);
    EXPECT_EQ(layout.StepIndex(4, 0, 0), 6) << "inside a collapsed group: where its first item would be";
    // Item 4 stands at the place of item 6, and one step on from there is 7.
    EXPECT_EQ(layout.StepIndex(4, 0, 1), 7);
    EXPECT_EQ(layout.StepIndex(0, 0, 100), 9);
    EXPECT_EQ(layout.StepIndex(9, 0, -100), 0);

    std::vector<ListGroup> all_collapsed = {Group(0, 5, true), Group(5, 5, true)};
    const ItemLayout closed = Build(ViewMode::kDetails, {0, 100, 400, 300}, 10, 1.0f, 0, 0, 0, &all_collapsed);
    EXPECT_EQ(closed.StepIndex(7, 0, 1), 7) << "nothing shows: the current index stays";
    // The index is clamped to the last item before the groups are looked at, so even with all
    // groups closed 70 becomes 9.
    EXPECT_EQ(closed.StepIndex(70, 0, 1), 9);
}

TEST_F(GroupedLayoutTest, HeadersUnderPointsAndPinnedHeaders) {
    const ItemLayout top = At(0);
    EXPECT_EQ(top.GroupHeaderAt(50, 100), 0);
    EXPECT_EQ(top.GroupHeaderAt(50, 133.9f), 0);
    EXPECT_EQ(top.GroupHeaderAt(50, 134), -1);
    EXPECT_EQ(top.GroupHeaderAt(50, 230), 1) << "a collapsed group's header";
    EXPECT_EQ(top.GroupHeaderAt(500, 230), -1) << "outside the area";
    ExpectBox(top.GroupHeaderRect(2), {8, 252, 378, 286}, "third header");
    EXPECT_TRUE(IsZero(top.GroupHeaderRect(3)));
    EXPECT_TRUE(IsZero(top.GroupHeaderRect(-1)));
    EXPECT_EQ(top.StickyGroupHeader(), -1) << "the first header is in place";
    // Takes an offset in the content, not a point in the area. An offset above the content counts
    // as the first group.
    EXPECT_EQ(top.GroupAtOffset(-5), 0);
    EXPECT_EQ(top.GroupAtOffset(151.9), 1);

    D2D1_RECT_F strip{};
    EXPECT_EQ(At(50).StickyGroupHeader(&strip), 0);
    ExpectBox(strip, {8, 100, 378, 134}, "pinned at the top");
    // The second header is at 100 + 118 - 100 = 118, so the pinned one, 34 high, is moved up to
    // end there: 118 - 34 = 84.
    EXPECT_EQ(At(100).StickyGroupHeader(&strip), 0);
    ExpectBox(strip, {8, 84, 378, 118}, "pushed up by the next header");
    EXPECT_EQ(At(118).StickyGroupHeader(&strip), -1) << "the next header has reached the top";
    // The content is 298 high, so 98 would be the furthest scroll. The layout takes 160 as given;
    // callers that need a limit have MaxScrollY.
    EXPECT_EQ(At(160).StickyGroupHeader(&strip), 2);
    ExpectBox(strip, {8, 100, 378, 134}, "the last group has no next header");
}

TEST_F(GroupedLayoutTest, RangesResolveThroughTheGroups) {
    EXPECT_EQ(At(0).VisibleRange(), std::make_pair(0, 7));
    // Offset 130 is on the collapsed header, so the margin in front is the last shown item before
    // it, 2.
    EXPECT_EQ(At(130).VisibleRange(), std::make_pair(2, 9));
    EXPECT_EQ(At(0).ItemRangeInSpan(100, 140), std::make_pair(0, 1));
    EXPECT_EQ(At(0).ItemRangeInSpan(230, 240), std::make_pair(2, 6)) << "on a collapsed header";
    EXPECT_EQ(At(0).ItemRangeInSpan(-500, 5000), std::make_pair(0, 9)) << "clamped to the content";
}

TEST(ItemLayoutTest, ARowAMillionLinesDownIsPlacedAndHitExactly) {
    // Rows of 51 pixels (34 DIP at 150 %): row 1,000,000 starts at 51,000,000, where a float
    // can only step by 4.
    const D2D1_RECT_F area{20, 100, 820, 700};
    // An odd offset above 2^25 cannot be held by a float. The row's place must therefore be
    // subtracted from the scroll in double and only the small difference turned into a float: 100
    // + 51,000,000 - 50,999,997 = 103.
    const double scroll = 1000000.0 * 51.0 - 3.0;
    ASSERT_NE(static_cast<double>(static_cast<float>(scroll)), scroll) << "the offset needs more than a float";
    const ItemLayout layout = Build(ViewMode::kDetails, area, 2000000, 1.5f, scroll, 0, 34);
    ExpectBox(layout.ItemRect(1000000), {32, 103, 787, 154}, "row 1,000,000");
    EXPECT_FLOAT_EQ(layout.ItemRect(999999).bottom, 103.0f);
    EXPECT_EQ(layout.ItemAt(400, 102.5f), 999999);
    EXPECT_EQ(layout.ItemAt(400, 103.0f), 1000000);
    EXPECT_EQ(layout.ItemAt(400, 153.9f), 1000000);
    EXPECT_EQ(layout.ItemAt(400, 154.0f), 1000001);
    // The scroll stops 3 pixels short of row 1,000,000, so row 999,999 is the first one touched,
    // and the margin adds one more before it.
    EXPECT_EQ(layout.VisibleRange().first, 999998);
    EXPECT_EQ(layout.StepIndex(1000000, 0, 1), 1000001);
    EXPECT_DOUBLE_EQ(layout.MaxScrollY(), 2000000.0 * 51.0 - 600.0);

    // The same far down in a grouped view: the second group's header lies 51,000,051 pixels down.
    const std::vector<ListGroup> groups = {Group(0, 1000000), Group(1000000, 1000000)};
    // The header is 34 * 1.5 = 51 high, so the second group starts at 51 + 1,000,000 * 51.
    // Scrolling to 7 pixels before that puts its header at 107.
    const ItemLayout grouped = Build(ViewMode::kDetails, area, 2000000, 1.5f, 51000051.0 - 7.0, 0, 34, &groups);
    ASSERT_EQ(grouped.group_tops[1], 51000051.0);
    ExpectBox(grouped.GroupHeaderRect(1), {32, 107, 787, 158}, "second header");
    EXPECT_EQ(grouped.GroupHeaderAt(400, 157.5f), 1);
    EXPECT_EQ(grouped.ItemAt(400, 158.0f), 1000000);
    EXPECT_EQ(grouped.ItemAt(400, 106.5f), 999999);
    ExpectBox(grouped.ItemRect(1000001), {32, 209, 787, 260}, "second row of the second group");
}

}  // namespace
}  // namespace quorl::ui

// The pane geometry queries, answered from the pane's item layout, in the panes area of a
// 1280 x 800 window at scale 1: (228, 140) to (1276, 768).

#include "ui/renderer/main_renderer.h"
#include "ui/view_model/pane_view.h"
#include "ui/renderer/pane_geometry.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <memory>
#include <numeric>
#include <vector>

#include "app/index_clients/content_result_store.h"

#include "tests/ui/renderer/renderer_geometry_fixture.h"

namespace quorl::ui {
namespace {

// The pane most of these tests measure is 1048 wide and 628 high. A plain details view spends the
// top 72 on a header of 40 and a column header of 32, so its rows start at y = 212 and have 768 -
// 212 = 556 to fill. A view without column headers starts at 180 and has 588. The expected numbers
// below are built from these, so moving an edge here shifts nearly all of them.
constexpr D2D1_RECT_F kPane{228, 140, 1276, 768};

// Passing the count to the vector's constructor makes that many default entries, which is enough
// because the geometry depends on how many rows there are and not on their names. The rest of the
// view keeps its defaults: details mode, unscrolled, unfiltered and ungrouped. Tests change the
// one or two fields they are about.
PaneView Rows(uint64_t count) {
    PaneView view;
    view.listing = std::make_shared<const std::vector<fs::DirEntry>>(count);
    return view;
}

// Gives the view `ancestors` empty ancestor columns and, when asked, an empty preview column.
void GiveColumns(PaneView& view, size_t ancestors, bool preview) {
    // The columns are filled in before the view takes the pointer. Having them does not yet make a
    // column view: column_view and column_view_ready stay as they were, and callers set both when
    // they want the pane's body narrowed.
    auto columns = std::make_shared<ColumnViewColumns>();
    columns->columns.resize(ancestors);
    columns->has_preview_column = preview;
    view.column_set = std::move(columns);
}

// The bands above the content are added up from the pane's top. Details gives 140 + 40 + 32 = 212,
// and icon views drop the column header's 32, giving 180.
TEST_F(RendererGeometryTest, ContentRectBelowHeaderBandsAndColumns) {
    PaneView view = Rows(100);
    ExpectRect(renderer_.PaneContentRect(view, kPane), {228, 212, 1276, 768}, "details");
    view.view_mode = ViewMode::kLargeIcons;
    ExpectRect(renderer_.PaneContentRect(view, kPane), {228, 180, 1276, 768}, "icons");
    // The flags are set one after the other and not cleared, so their bands accumulate: 180 + 40 =
    // 220 for a recent view, then another 40 for a search makes 260.
    view.is_recent = true;
    EXPECT_FLOAT_EQ(renderer_.PaneContentRect(view, kPane).top, 220.0f);
    // With both flags on, the bands take 120 in total. That is more than the 50 of the small pane
    // checked last, so there the content's top stops at the pane's bottom and the rectangle is
    // empty, not inverted.
    view.is_search = true;
    EXPECT_FLOAT_EQ(renderer_.PaneContentRect(view, kPane).top, 260.0f);
    // Never below the pane's bottom.
    EXPECT_FLOAT_EQ(renderer_.PaneContentRect(view, D2D1_RECT_F{0, 0, 100, 50}).top, 50.0f);
}

TEST_F(RendererGeometryTest, ContentRectBelowTheInfoBandAndTheChangesStrip) {
    // Each view is built by a lambda called on the spot, so a case can set several fields and
    // still sit in one table. The tops are written as sums from the pane's top down, one term for
    // each band: 40 for the header, 36 for a notice, compare or changes band, 40 for the search
    // band and 32 for the column header.
    const struct {
        const char* name;
        PaneView view;
        float top;
    } cases[] = {
        {"a notice bar", [] {
             PaneView view = Rows(5);
             view.notice_title = L"Offline";
             return view;
         }(), 140 + 40 + 36 + 32},
        {"a compare bar", [] {
             PaneView view = Rows(5);
             view.compare_active = true;
             return view;
         }(), 140 + 40 + 36 + 32},
        {"the changes strip", [] {
             PaneView view = Rows(5);
             view.is_starred_recent_or_changes = true;
             return view;
         }(), 140 + 40 + 36 + 32},
        {"the changes note over its strip", [] {
             // The note and the strip are separate bands here, so they cost 36 each and the rows
             // start at 140 + 40 + 36 + 36 + 32 = 284.
             PaneView view = Rows(5);
             view.is_starred_recent_or_changes = true;
             view.changes_texts[0] = L"Reading the change records...";
             return view;
         }(), 140 + 40 + 36 + 36 + 32},
        {"a search with a notice, in an icon view", [] {
             // The icon view has no column header, so the last term of the sum is missing: 140 +
             // 40 + 36 + 40 = 256.
             PaneView view = Rows(5);
             view.is_search = true;
             view.notice_title = L"Search incomplete";
             view.view_mode = ViewMode::kLargeIcons;
             return view;
         }(), 140 + 40 + 36 + 40},
    };
    for (const auto& c : cases) {
        // The content rectangle and the item rectangle are asked separately. If one of them missed
        // a band, rows would be drawn under it or clicks would land on the wrong row.
        EXPECT_FLOAT_EQ(renderer_.PaneContentRect(c.view, kPane).top, c.top) << c.name;
        // The first row starts where the content does.
        EXPECT_FLOAT_EQ(renderer_.PaneItemRect(c.view, kPane, 0).top, c.top) << c.name;
    }
}

// The height follows from what the rows have to show: 34 for one line, 36 for content results or
// when a second line has text. The fields are set and reset on the same view, so each step has to
// undo the previous one before it adds its own.
TEST_F(RendererGeometryTest, RowHeights) {
    PaneView view = Rows(10);
    EXPECT_FLOAT_EQ(renderer_.PaneRowHeightDip(view), 34.0f);
    view.content_results = std::make_shared<index::ContentResultStore>();
    EXPECT_FLOAT_EQ(renderer_.PaneRowHeightDip(view), 36.0f);
    view.content_results.reset();
    // Having a list of second lines is not enough. These two are empty, so the rows stay at 34;
    // one entry with text among empty ones, as in the next list, raises all the rows to 36.
    SetSecondaryTexts(view, std::make_shared<const std::vector<std::wstring>>(2));
    EXPECT_FLOAT_EQ(renderer_.PaneRowHeightDip(view), 34.0f) << "only empty second lines";
    SetSecondaryTexts(view, std::make_shared<const std::vector<std::wstring>>(
                                std::vector<std::wstring>{std::wstring(), std::wstring(), L"C:\\Work"}));
    EXPECT_TRUE(view.has_secondary_texts);
    EXPECT_FLOAT_EQ(renderer_.PaneRowHeightDip(view), 36.0f);
    // The second line is still there, but tiles do not take the taller details row, so the answer
    // returns to 34.
    view.view_mode = ViewMode::kTiles;
    EXPECT_FLOAT_EQ(renderer_.PaneRowHeightDip(view), 34.0f);
}

TEST_F(RendererGeometryTest, ItemsAsDetailsRows) {
    PaneView view = Rows(100);
    // The rows keep an 8 DIP gutter on the left and a 22 DIP margin on the right.
    ExpectRect(renderer_.PaneItemRect(view, kPane, 0), {236, 212, 1254, 246}, "first");
    // Row 2 starts two heights down: 212 + 2 x 34 = 280. Indices outside 0 to 99 give a zero
    // rectangle and not one extrapolated beyond the list.
    ExpectRect(renderer_.PaneItemRect(view, kPane, 2), {236, 280, 1254, 314}, "third");
    EXPECT_TRUE(IsZero(renderer_.PaneItemRect(view, kPane, 100)));
    EXPECT_TRUE(IsZero(renderer_.PaneItemRect(view, kPane, -1)));
    // The hit test inverts the placement: (250 - 212) / 34 is 1.1, hence row 1. The points after
    // it lie outside the rows, which span x from 236 to 1254, so they give -1 even at a height
    // where a row is drawn.
    EXPECT_EQ(renderer_.PaneItemAt(view, kPane, 300, 250), 1);
    EXPECT_EQ(renderer_.PaneItemAt(view, kPane, 300, 211), -1);  // the column header
    EXPECT_EQ(renderer_.PaneItemAt(view, kPane, 1276, 250), -1);
    EXPECT_EQ(renderer_.PaneItemAt(view, kPane, 1260, 250), -1) << "the right margin";
    EXPECT_EQ(renderer_.PaneItemAt(view, kPane, 230, 250), -1) << "the left gutter";
    // Scrolling by one row moves row 0 up to 212 - 34 = 178, under the column header, and the same
    // point now finds (250 - 212 + 34) / 34 = 2.1, row 2.
    view.scroll_y = 34;
    EXPECT_FLOAT_EQ(renderer_.PaneItemRect(view, kPane, 0).top, 178.0f);
    EXPECT_EQ(renderer_.PaneItemAt(view, kPane, 300, 250), 2);

    // A filtered view answers with the listing's index; a filter whose rows are not computed yet
    // answers nothing.
    view.scroll_y = 0;
    // The point is over the second shown row, which is entry 7 of the listing. At y = 320 the
    // quotient is 3.2, a fourth row that the three shown ones do not have, so nothing is hit.
    view.visible_rows = std::make_shared<const std::vector<int32_t>>(std::vector<int32_t>{5, 7, 9});
    EXPECT_EQ(renderer_.PaneItemAt(view, kPane, 300, 250), 7);
    EXPECT_EQ(renderer_.PaneItemAt(view, kPane, 300, 320), -1);
    view.visible_rows.reset();
    // Filter text without visible rows means the result is still pending. Falling back to the
    // unfiltered listing would let a click select an entry that the filter may hide.
    view.filter_text = L"rep";
    EXPECT_EQ(renderer_.PaneItemAt(view, kPane, 300, 250), -1);
}

TEST_F(RendererGeometryTest, VisibleRangeAndScrollLimits) {
    PaneView view = Rows(100);
    // 556 pixels of rows of 34 show rows 0 to 16; one more line is drawn on either side.
    EXPECT_EQ(renderer_.PaneVisibleRange(view, kPane), std::make_pair(0, 17));
    // The viewport now covers 34 to 590, rows 1 to 17, and the extra line on either side makes
    // that 0 to 18. At 340 it covers rows 10 to 26, hence 9 to 27. At the top the extra line
    // before the first is cut off at row 0.
    view.scroll_y = 34;
    EXPECT_EQ(renderer_.PaneVisibleRange(view, kPane), std::make_pair(0, 18));
    view.scroll_y = 340;
    EXPECT_EQ(renderer_.PaneVisibleRange(view, kPane), std::make_pair(9, 27));
    // The largest offset is the height of all rows less the viewport: 100 x 34 - 556 = 2844.
    // Details rows fill the width, so there is nothing to scroll sideways.
    EXPECT_DOUBLE_EQ(renderer_.PaneMaxScrollY(view, kPane), 3400.0 - 556.0);
    EXPECT_DOUBLE_EQ(renderer_.PaneMaxScrollX(view, kPane), 0.0);
    // An empty pane answers (-1, -1), which cannot be confused with a range that holds row 0.
    // Three rows give 0 to 2 because the extra line is also cut off at the last row.
    EXPECT_EQ(renderer_.PaneVisibleRange(Rows(0), kPane), std::make_pair(-1, -1));
    EXPECT_EQ(renderer_.PaneVisibleRange(Rows(3), kPane), std::make_pair(0, 2));
}

TEST_F(RendererGeometryTest, PaneScrollbar) {
    PaneView view = Rows(100);
    D2D1_RECT_F track{};
    D2D1_RECT_F thumb{};
    double maximum = 0;
    ASSERT_TRUE(renderer_.PaneScrollbar(view, kPane, track, thumb, maximum));
    ExpectRect(track, {1262, 212, 1276, 768}, "track");
    // The thumb's share of the track is the viewport's share of the rows: 556 x 556 / 3400 is
    // about 90.9 pixels.
    ExpectRect(thumb, {1262, 212, 1276, 212 + 556.0f * 556.0f / 3400.0f}, "thumb at the top");
    EXPECT_DOUBLE_EQ(maximum, 2844.0);
    // At the largest offset the thumb has to end on the track's bottom. The small tolerance covers
    // the rounding of a position computed from a ratio.
    view.scroll_y = 2844;
    ASSERT_TRUE(renderer_.PaneScrollbar(view, kPane, track, thumb, maximum));
    EXPECT_NEAR(thumb.bottom, 768.0f, 0.01f);

    // Ten rows take 340 of the 556, so there is no scrollbar. The recognisable values show that a
    // false result leaves the track as the caller had it, so callers must check the result before
    // using it.
    D2D1_RECT_F untouched{1, 2, 3, 4};
    EXPECT_FALSE(renderer_.PaneScrollbar(Rows(10), kPane, untouched, thumb, maximum));
    ExpectRect(untouched, {1, 2, 3, 4}, "left alone when the rows fit");
    EXPECT_FALSE(renderer_.PaneScrollbar(Rows(0), kPane, untouched, thumb, maximum));
}

// A list fills its columns downwards and scrolls sideways, while icons fill lines across and
// scroll down. The same index therefore lands in different places in the two modes.
TEST_F(RendererGeometryTest, ListAndIconViewsPlaceTheirCells) {
    PaneView view = Rows(100);
    view.view_mode = ViewMode::kList;
    // No column header: the list starts 40 below the pane's top and holds 24 rows of 24 in 588.
    ExpectRect(renderer_.PaneItemRect(view, kPane, 25), {448, 204, 668, 228}, "second column, second row");
    // Item 25 is 24 + 1, so it sits in column 1, row 1: left 228 + 220 = 448 and top 180 + 24 =
    // 204. A hundred items need five columns of 220, which is 52 more than the pane's width.
    EXPECT_EQ(renderer_.PaneItemAt(view, kPane, 450, 205), 25);
    EXPECT_DOUBLE_EQ(renderer_.PaneMaxScrollX(view, kPane), 5 * 220.0 - 1048.0);
    EXPECT_DOUBLE_EQ(renderer_.PaneMaxScrollY(view, kPane), 0.0);
    D2D1_RECT_F track{};
    D2D1_RECT_F thumb{};
    double maximum = -1;
    EXPECT_FALSE(renderer_.PaneScrollbar(view, kPane, track, thumb, maximum)) << "a list scrolls only sideways";
    EXPECT_EQ(renderer_.PaneItemAt(view, kPane, 400, 205), 1);
    // The point x = 400 is 172 into the pane, still in the first column of 220. Scrolled by 52 it
    // is 224 in, so it falls in the second column and finds item 25 instead of 1.
    view.scroll_x = 52;
    EXPECT_EQ(renderer_.PaneItemAt(view, kPane, 400, 205), 25) << "scrolled sideways by its largest offset";
    EXPECT_FLOAT_EQ(renderer_.PaneItemRect(view, kPane, 25).left, 448.0f - 52.0f);

    view.view_mode = ViewMode::kLargeIcons;
    // The sideways offset belongs to the list and is cleared before the icon cells are measured.
    view.scroll_x = 0;
    // Nine cells share the 1048 pixels.
    const float cell = 1048.0f / 9.0f;
    // Item 10 is the second cell of the second line: 9 + 1. The line starts one cell height of 148
    // below the content's top, at 180 + 148 = 328. The hit test below goes one pixel inside the
    // cell to stay clear of the fractional edge.
    ExpectRect(renderer_.PaneItemRect(view, kPane, 10), {228 + cell, 328, 228 + 2 * cell, 476}, "second line");
    EXPECT_EQ(renderer_.PaneItemAt(view, kPane, 228 + cell + 1, 329), 10);
}

TEST_F(RendererGeometryTest, GroupBandsThatCoverTheRowsPlaceThem) {
    // Group 0 is collapsed, so its header at 212 is followed at once by group 1's header at 246,
    // and row 5 is the first one drawn, at 280. The two groups together cover all ten rows, which
    // the grouping depends on.
    PaneView view = Rows(10);
    auto groups = std::make_shared<std::vector<ListGroup>>(2);
    (*groups)[0].first_row = 0;
    (*groups)[0].row_count = 5;
    (*groups)[0].collapsed = true;
    (*groups)[1].first_row = 5;
    (*groups)[1].row_count = 5;
    // The view shares this vector and does not copy it, so the later changes to row_count through
    // groups are seen without assigning it again.
    view.list_groups = groups;
    // Two headers of 34 above the second group's first row.
    EXPECT_EQ(renderer_.PaneItemAt(view, kPane, 300, 212 + 68 + 1), 5);
    EXPECT_EQ(renderer_.PaneItemAt(view, kPane, 300, 212 + 1), -1) << "a header";
    // Walking down the whole content shows that rows 0 to 4 of the collapsed group cannot be hit
    // at any sampled height, including the empty area below the last row.
    for (float y = 212; y < 768; y += 2) {
        const int32_t item = renderer_.PaneItemAt(view, kPane, 300, y);
        EXPECT_TRUE(item == -1 || item >= 5) << y;
    }
    EXPECT_DOUBLE_EQ(renderer_.PaneMaxScrollY(view, kPane), 0.0);

    (*groups)[1].row_count = 3;
    // The counts now add up to 8 of 10 rows, so the bands are ignored and the rows are placed as a
    // flat list: y = 213 is row 0 and not a header.
    EXPECT_EQ(renderer_.PaneItemAt(view, kPane, 300, 213), 0) << "bands that miss rows are not trusted";
    (*groups)[1].row_count = 5;
    view.view_mode = ViewMode::kTiles;
    EXPECT_EQ(renderer_.PaneItemAt(view, kPane, 240, 181), 0) << "tiles are never grouped";
}

TEST_F(RendererGeometryTest, ARowAMillionDownIsPlacedAndHitExactly) {
    PaneView view;
    // The rows come from visible_rows alone and there is no listing. It maps each row to itself,
    // so the answers can be read directly as row numbers.
    auto rows = std::make_shared<std::vector<int32_t>>(1000002);
    std::iota(rows->begin(), rows->end(), 0);
    view.visible_rows = rows;
    // A float would round this offset to 34,000,000 and shift every row by a pixel.
    view.scroll_y = 34000001.0;
    // At this size neighbouring floats are 4 apart, so the conversion has to lose the last unit.
    // The assertion keeps the test meaningful if the offset is ever changed to one that a float
    // can hold.
    ASSERT_NE(static_cast<double>(static_cast<float>(view.scroll_y)), view.scroll_y);
    // The offset lies beyond the limit checked below, 34,000,068 - 556 = 33,999,512, and is used
    // as it stands and not clamped. Row 1,000,000 starts at 34,000,000, so its top is 212 - 1 =
    // 211.
    ExpectRect(renderer_.PaneItemRect(view, kPane, 1000000), {236, 211, 1254, 245}, "row 1,000,000");
    EXPECT_EQ(renderer_.PaneItemAt(view, kPane, 300, 212), 1000000);
    EXPECT_EQ(renderer_.PaneItemAt(view, kPane, 300, 244.5f), 1000000);
    // Row 1,000,000 ends at 211 + 34 = 245, and a bottom edge belongs to the next row. Half a
    // pixel higher is still the same row.
    EXPECT_EQ(renderer_.PaneItemAt(view, kPane, 300, 245), 1000001);
    EXPECT_DOUBLE_EQ(renderer_.PaneMaxScrollY(view, kPane), 1000002.0 * 34.0 - 556.0);
    EXPECT_EQ(renderer_.PaneVisibleRange(view, kPane).first, 999999);
}

// When the Path column does not fit, the rows grow to 42. The height thus depends on the width,
// and callers have to pass the rectangle they really draw in.
TEST_F(RendererGeometryTest, ViewsOfManyFoldersWithoutRoomForPathsGetTallerRows) {
    PaneView view = Rows(10);
    view.is_search_like = true;
    const D2D1_RECT_F narrow{0, 0, 600, 500};
    EXPECT_TRUE(renderer_.LayoutDetailsColumns(narrow, view).pathHidden);
    EXPECT_FLOAT_EQ(renderer_.PaneRowHeight(view, narrow), 42.0f);
    EXPECT_FLOAT_EQ(renderer_.PaneRowHeight(view, kPane), 34.0f) << "a wide pane keeps its Path column";
    // Row 1 starts one tall row below the 72 of the two headers, so the placement uses the same
    // height as the query above.
    EXPECT_EQ(renderer_.PaneItemRect(view, D2D1_RECT_F{0, 0, 600, 500}, 1).top, 72.0f + 42.0f);
    view.content_results = std::make_shared<index::ContentResultStore>();
    EXPECT_FLOAT_EQ(renderer_.PaneRowHeight(view, narrow), 36.0f) << "content results keep their own height";
    view.content_results.reset();
    view.is_search_like = false;
    EXPECT_FLOAT_EQ(renderer_.PaneRowHeight(view, narrow), 34.0f);
}

TEST_F(RendererGeometryTest, AColumnViewListsBetweenItsStripAndItsPreview) {
    PaneView view = Rows(10);
    // The preview takes 1200 - 980 = 220 on the right, and the strip ends at 490, half of the
    // remaining 980.
    const D2D1_RECT_F pane{0, 0, 1200, 800};
    view.column_view = true;
    GiveColumns(view, 3, true);
    ExpectRect(PaneBodyRect(renderer_, view, pane), {0, 0, 1200, 800}, "not built for the folder yet");
    // Both flags are needed. Until the columns are ready for the folder the list keeps the whole
    // pane, and it gets it back when column_view is switched off even though the columns are still
    // there.
    view.column_view_ready = true;
    ExpectRect(PaneBodyRect(renderer_, view, pane), {490, 0, 980, 800}, "between the strip and the preview");
    ExpectRect(renderer_.PaneContentRect(view, pane), {490, 72, 980, 800}, "its content");
    // The row's margins are counted from the narrowed body: 490 + 8 = 498 and 980 - 22 = 958.
    ExpectRect(renderer_.PaneItemRect(view, pane, 0), {498, 72, 958, 106}, "its first row");
    view.column_view = false;
    ExpectRect(PaneBodyRect(renderer_, view, pane), {0, 0, 1200, 800}, "switched off");
}

TEST_F(RendererGeometryTest, DetailsRowsAre34Or36Or42High) {
    const D2D1_RECT_F narrow{0, 0, 600, 500};
    const auto texts = [](std::vector<std::wstring> lines) {
        return std::make_shared<const std::vector<std::wstring>>(std::move(lines));
    };
    // The table fixes which reason wins when several apply. Content results stay at 36 even in a
    // narrow pane, and a hidden Path column gives 42 even when there are second lines, which alone
    // would give 36.
    const struct {
        const char* name;
        bool manyFolders;
        bool contentResults;
        std::shared_ptr<const std::vector<std::wstring>> secondLines;
        D2D1_RECT_F content;
        float height;
    } cases[] = {
        {"a folder", false, false, nullptr, kPane, 34},
        {"empty second lines", false, false, texts({L"", L""}), kPane, 34},
        {"a second line", false, false, texts({L"", L"L12: hit"}), kPane, 36},
        {"content results", true, true, nullptr, narrow, 36},
        {"many folders with their Path column", true, false, nullptr, kPane, 34},
        {"many folders without room for Path", true, false, nullptr, narrow, 42},
        {"many folders, second lines, no Path", true, false, texts({L"x"}), narrow, 42},
    };
    for (const auto& c : cases) {
        PaneView view = Rows(10);
        view.is_search_like = c.manyFolders;
        if (c.contentResults) view.content_results = std::make_shared<index::ContentResultStore>();
        SetSecondaryTexts(view, c.secondLines);
        EXPECT_FLOAT_EQ(renderer_.PaneRowHeight(view, c.content), c.height) << c.name;
    }
}

TEST_F(RendererGeometryTest, ItemsTouchingARectangle) {
    // Rows 0 and 1 span 212 to 246 and 246 to 280. A rectangle ending at 250 reaches both, and one
    // ending at 246 only the first, because touching an edge is not overlapping.
    const struct {
        const char* name;
        std::shared_ptr<const std::vector<int32_t>> shown;
        std::wstring filter;
        D2D1_RECT_F rect;
        std::vector<int32_t> items;
    } cases[] = {
        {"two rows", nullptr, L"", {300, 213, 310, 250}, {0, 1}},
        {"the edge of a row does not touch it", nullptr, L"", {300, 213, 310, 246}, {0}},
        {"an empty rectangle", nullptr, L"", {300, 250, 300, 260}, {}},
        {"an inverted one", nullptr, L"", {310, 260, 300, 250}, {}},
        {"the gutter left of the rows", nullptr, L"", {228, 213, 235, 700}, {}},
        {"listing indices of a filtered view",
         std::make_shared<const std::vector<int32_t>>(std::vector<int32_t>{5, 7, 9}), L"e", {300, 213, 310, 250},
         {5, 7}},
        {"a filter whose rows are not computed yet", nullptr, L"rep", {300, 213, 310, 700}, {}},
    };
    for (const auto& c : cases) {
        PaneView view = Rows(100);
        view.visible_rows = c.shown;
        view.filter_text = c.filter;
        // The leftover 42 shows that the call replaces the list's contents, also when nothing is
        // touched.
        std::vector<int32_t> out{42};
        renderer_.PaneItemsInRect(view, kPane, c.rect, out);
        EXPECT_EQ(out, c.items) << c.name;
    }
}

TEST_F(RendererGeometryTest, StepsAndPages) {
    PaneView details = Rows(100);
    PaneView icons = Rows(100);
    icons.view_mode = ViewMode::kLargeIcons;
    // Steps stop at the ends and do not wrap. From icon 95 a line down would be 95 + 9 = 104,
    // which is limited to the last item, 99.
    const struct {
        const char* name;
        const PaneView* view;
        int32_t from;
        int32_t dx;
        int32_t dy;
        int32_t to;
    } cases[] = {
        {"down a row", &details, 0, 0, 1, 1},
        {"up from the first", &details, 0, 0, -1, 0},
        {"down from the last", &details, 99, 0, 1, 99},
        {"right in the icon grid", &icons, 0, 1, 0, 1},
        {"down a line of nine icons", &icons, 0, 0, 1, 9},
        {"down past the end", &icons, 95, 0, 1, 99},
    };
    for (const auto& c : cases) EXPECT_EQ(renderer_.PaneNeighbourItem(*c.view, kPane, c.from, c.dx, c.dy), c.to) << c.name;
    EXPECT_EQ(renderer_.PaneNeighbourItem(Rows(0), kPane, 0, 0, 1), -1);
    // A page is the whole lines of the viewport less one: 556 / 34 rows, 588 / 148 lines of nine.
    EXPECT_EQ(renderer_.PanePageSize(details, kPane), 15);
    EXPECT_EQ(renderer_.PanePageSize(icons, kPane), 18);
}

TEST_F(RendererGeometryTest, NameRects) {
    const std::array<float, 5> automatic{};
    const std::array<float, 4> automaticMany{};
    const D2D1_RECT_F body{228, 140, 1276, 768};
    // The right edge is taken from the computed columns, so this test stays valid if the Name
    // column's width changes and checks just the 4 DIP kept free.
    const DetailsColumns columns =
        renderer_.ComputeDetailsColumns(D2D1_RECT_F{228, 212, 1276, 768}, automatic, false, automaticMany);
    // The rows draw the name 8 DIP into the rows area (which starts 8 DIP into the pane), after 8 DIP,
    // the 16 DIP icon and 8 DIP more; it ends 4 DIP before the Name column's right edge.
    const float nameRight = columns.left + columns.widths[0] - 4;
    // The name is inset by one pixel at the top and bottom of its row: row 0 spans 212 to 246, the
    // name 213 to 245. The bands above the rows move it down, the offset moves it up, and a row
    // height of 0 falls back to 34.
    const struct {
        const char* name;
        int32_t index;
        double scroll;
        float bars;
        float rowHeight;
        ExpectedRect rect;
    } cases[] = {
        {"first row", 0, 0, 0, 34, {268, 213, nameRight, 245}},
        {"third row", 2, 0, 0, 34, {268, 281, nameRight, 313}},
        {"scrolled", 2, 34, 0, 34, {268, 247, nameRight, 279}},
        {"below a strip", 0, 0, 36, 34, {268, 249, nameRight, 281}},
        {"the setting's height", 1, 0, 0, 0, {268, 247, nameRight, 279}},
        {"taller rows", 1, 0, 0, 42, {268, 255, nameRight, 295}},
    };
    for (const auto& c : cases) {
        ExpectRect(renderer_.PaneNameRect(body, c.index, c.scroll, c.bars, ViewMode::kDetails, 0, 100, automatic, false,
                                          automaticMany, c.rowHeight),
                   c.rect, c.name);
    }
    // Other views ask their item layout, built without groups.
    const D2D1_RECT_F content{228, 180, 1276, 768};
    // The layout gets the content below the header, from 180, while PaneNameRect gets the whole
    // body from 140 and has to arrive at the same place itself.
    const ItemLayout icons = BuildItemLayout(ViewMode::kLargeIcons, content, 100, 0, 0, 1.0f, 34, nullptr);
    const D2D1_RECT_F expected = icons.NameRect(10);
    ExpectRect(
        renderer_.PaneNameRect(body, 10, 0, 0, ViewMode::kLargeIcons, 0, 100, automatic, false, automaticMany, 0),
        {expected.left, expected.top, expected.right, expected.bottom}, "large icons");
    // Without text measurement nothing is a name.
    EXPECT_FALSE(renderer_.PointOnItemName(Rows(5), kPane, 1, 300, 260));
}

TEST_F(RendererGeometryTest, BodyRects) {
    const D2D1_RECT_F pane{0, 0, 1200, 800};
    // The columns are present in all these cases, so the flags alone decide whether they take
    // space. Without a preview the strip ends at 1200 / 2 = 600 and the list runs to the pane's
    // right edge.
    const struct {
        const char* name;
        bool on;
        bool ready;
        size_t ancestors;
        bool preview;
        ExpectedRect body;
    } cases[] = {
        {"no column view", false, false, 3, true, {0, 0, 1200, 800}},
        {"switched on, not built yet", true, false, 3, true, {0, 0, 1200, 800}},
        {"built but switched off", false, true, 3, true, {0, 0, 1200, 800}},
        {"between the strip and the preview", true, true, 3, true, {490, 0, 980, 800}},
        // Without a preview column the strip may take half the pane.
        {"no preview column", true, true, 3, false, {600, 0, 1200, 800}},
    };
    for (const auto& c : cases) {
        PaneView view = Rows(10);
        view.column_view = c.on;
        view.column_view_ready = c.ready;
        GiveColumns(view, c.ancestors, c.preview);
        ExpectRect(PaneBodyRect(renderer_, view, pane), c.body, c.name);
        // The content starts below the header and the column header of the same list.
        const D2D1_RECT_F content = renderer_.PaneContentRect(view, pane);
        ExpectRect(content, {c.body.left, 72, c.body.right, 800}, c.name);
    }
}

TEST_F(RendererGeometryTest, PaneHeaderButtons) {
    // The buttons are 32 square, centred in the header's 40 with 4 above and below. The last one
    // ends 8 before the pane's right edge, and the others follow to the left in steps of 34, which
    // leaves gaps of 2.
    ExpectRect(renderer_.PaneHeaderEndButtonRect(kPane), {1236, 144, 1268, 176}, "end");
    ExpectRect(renderer_.PaneHeaderSecondButtonRect(kPane), {1202, 144, 1234, 176}, "second");
    ExpectRect(renderer_.PaneHeaderThirdButtonRect(kPane), {1168, 144, 1200, 176}, "third");
}

TEST(PaneRowPathTest, Joins) {
    struct Row {
        const char* name;
        std::wstring folder;
        std::wstring entry;
        std::wstring expected;
    };
    // A separator is added just when both parts have text and the folder does not already end in a
    // slash of either kind. Otherwise a drive root would get two, and an empty part would leave a
    // stray one.
    const Row rows[] = {
        {"drive root", L"C:\\", L"a.txt", L"C:\\a.txt"},
        {"folder", L"D:\\x", L"a.txt", L"D:\\x\\a.txt"},
        {"forward slash", L"D:/x/", L"a.txt", L"D:/x/a.txt"},
        {"no name", L"D:\\x", std::wstring(), L"D:\\x"},
        {"no folder", std::wstring(), L"a.txt", L"a.txt"},
    };
    for (const Row& row : rows) {
        PaneView view;
        view.address = row.folder;
        EXPECT_EQ(PaneRowPath(view, row.entry), row.expected) << row.name;
    }
}

}  // namespace
}  // namespace quorl::ui

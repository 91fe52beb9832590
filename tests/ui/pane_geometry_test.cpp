// The pane geometry queries with items placed as details rows, in the panes area of a 1280 x 800
// window at scale 1: (228, 140) to (1276, 768).

#include "ui/main_renderer.h"
#include "ui/pane_view.h"
#include "ui/renderer/pane_geometry.h"

#include <gtest/gtest.h>

#include <memory>

#include "index/content_result_store.h"

#include "tests/ui/renderer_geometry_fixture.h"

namespace quorl::ui {
namespace {

// 1048 wide and 628 high; the expected numbers in the tests below are worked out from these edges.
constexpr D2D1_RECT_F kPane{228, 140, 1276, 768};

// The entries are default-constructed: these tests depend on how many there are, not on what they
// hold.
PaneView Rows(uint64_t count) {
    PaneView view;
    view.listing = std::make_shared<const std::vector<fs::DirEntry>>(count);
    return view;
}

// The content top is the pane's 140 plus the bands above it: 72 in details mode, and 40 for icons,
// which have no 32 high column header. The flags add up on the same view: is_recent adds 40 to
// reach 220, and is_search another 40 to reach 260. In the last check those 120 of bands exceed a
// pane 50 high, so the top stops at 50.
TEST_F(RendererGeometryTest, ContentRectBelowHeaderBandsAndColumns) {
    PaneView view = Rows(100);
    ExpectRect(renderer_.PaneContentRect(view, kPane), {228, 212, 1276, 768}, "details");
    view.view_mode = ViewMode::kLargeIcons;
    ExpectRect(renderer_.PaneContentRect(view, kPane), {228, 180, 1276, 768}, "icons");
    view.is_recent = true;
    EXPECT_FLOAT_EQ(renderer_.PaneContentRect(view, kPane).top, 220.0f);
    view.is_search = true;
    EXPECT_FLOAT_EQ(renderer_.PaneContentRect(view, kPane).top, 260.0f);
    // Never below the pane's bottom.
    EXPECT_FLOAT_EQ(renderer_.PaneContentRect(view, D2D1_RECT_F{0, 0, 100, 50}).top, 50.0f);
}

// A row is 34 high and grows to 36 for content results or when the auxiliary strings hold some
// text. Two empty strings do not raise it, and in tiles mode the text makes no difference.
TEST_F(RendererGeometryTest, RowHeights) {
    PaneView view = Rows(10);
    EXPECT_FLOAT_EQ(renderer_.PaneRowHeightDip(view), 34.0f);
    view.content_results = std::make_shared<index::ContentResultStore>();
    EXPECT_FLOAT_EQ(renderer_.PaneRowHeightDip(view), 36.0f);
    view.content_results.reset();
    // Kept as a non-const pointer to the vector that the view shares, so the push_back below
    // changes what the view sees.
    auto details = std::make_shared<std::vector<std::wstring>>(std::vector<std::wstring>{L"", L""});
    view.aux_snapshot = details;
    EXPECT_FLOAT_EQ(renderer_.PaneRowHeightDip(view), 34.0f);
    details->push_back(L"C:\\Work");
    EXPECT_FLOAT_EQ(renderer_.PaneRowHeightDip(view), 36.0f);
    view.view_mode = ViewMode::kTiles;
    EXPECT_FLOAT_EQ(renderer_.PaneRowHeightDip(view), 34.0f);
}

// Item n starts at 212 + 34n - scroll_y, so item 2 starts at 280. Hit testing inverts that: y 250
// is 38 below the top, which falls in row 1, or in row 2 once scrolled by 34. The right edge 1276
// lies outside the pane, and an index out of range gives an empty rectangle.
TEST_F(RendererGeometryTest, ItemsAsDetailsRows) {
    PaneView view = Rows(100);
    ExpectRect(renderer_.PaneItemRect(view, kPane, 0), {228, 212, 1276, 246}, "first");
    ExpectRect(renderer_.PaneItemRect(view, kPane, 2), {228, 280, 1276, 314}, "third");
    EXPECT_TRUE(IsEmptyRect(renderer_.PaneItemRect(view, kPane, 100)));
    EXPECT_TRUE(IsEmptyRect(renderer_.PaneItemRect(view, kPane, -1)));
    EXPECT_EQ(renderer_.PaneItemAt(view, kPane, 300, 250), 1);
    EXPECT_EQ(renderer_.PaneItemAt(view, kPane, 300, 211), -1);  // the column header
    EXPECT_EQ(renderer_.PaneItemAt(view, kPane, 1276, 250), -1);
    view.scroll_y = 34;
    EXPECT_FLOAT_EQ(renderer_.PaneItemRect(view, kPane, 0).top, 178.0f);
    EXPECT_EQ(renderer_.PaneItemAt(view, kPane, 300, 250), 2);

    // A filtered view answers with the listing's index; a filter whose rows are not computed yet
    // answers nothing.
    view.scroll_y = 0;
    // The position found on screen is looked up in this list: y 250 is position 1, hence listing
    // index 7, and y 320 is position 3, past the last of the three.
    view.visible_rows = std::make_shared<const std::vector<int32_t>>(std::vector<int32_t>{5, 7, 9});
    EXPECT_EQ(renderer_.PaneItemAt(view, kPane, 300, 250), 7);
    EXPECT_EQ(renderer_.PaneItemAt(view, kPane, 300, 320), -1);
    view.visible_rows.reset();
    view.filter_text = L"rep";
    EXPECT_EQ(renderer_.PaneItemAt(view, kPane, 300, 250), -1);
}

// The range includes both ends and counts partly shown rows: 556 of height over 34 is 16.35, so
// rows 0 to 16 show. It is cut at the last item, and is (-1, -1) for an empty listing. The scroll
// limit is the 3400 of all rows less the 556 visible.
TEST_F(RendererGeometryTest, VisibleRangeAndScrollLimits) {
    PaneView view = Rows(100);
    EXPECT_EQ(renderer_.PaneVisibleRange(view, kPane), std::make_pair(0, 16));
    view.scroll_y = 34;
    EXPECT_EQ(renderer_.PaneVisibleRange(view, kPane), std::make_pair(1, 17));
    EXPECT_FLOAT_EQ(renderer_.PaneMaxScrollY(view, kPane), 3400.0f - 556.0f);
    EXPECT_FLOAT_EQ(renderer_.PaneMaxScrollX(view, kPane), 0.0f);
    EXPECT_EQ(renderer_.PaneVisibleRange(Rows(0), kPane), std::make_pair(-1, -1));
    EXPECT_EQ(renderer_.PaneVisibleRange(Rows(3), kPane), std::make_pair(0, 2));
}

// The thumb takes the same share of the track as the view does of the content: 556 * 556 / 3400 is
// about 90.9. At the largest scroll, 2844, its bottom meets the end of the track.
TEST_F(RendererGeometryTest, PaneScrollbar) {
    PaneView view = Rows(100);
    D2D1_RECT_F track{};
    D2D1_RECT_F thumb{};
    float maximum = 0;
    ASSERT_TRUE(renderer_.PaneScrollbar(view, kPane, track, thumb, maximum));
    ExpectRect(track, {1262, 212, 1276, 768}, "track");
    ExpectRect(thumb, {1262, 212, 1276, 212 + 556.0f * 556.0f / 3400.0f}, "thumb at the top");
    EXPECT_FLOAT_EQ(maximum, 2844.0f);
    view.scroll_y = 2844;
    ASSERT_TRUE(renderer_.PaneScrollbar(view, kPane, track, thumb, maximum));
    EXPECT_NEAR(thumb.bottom, 768.0f, 0.01f);

    // Odd values that no layout would yield, to show that a false result leaves the track argument
    // unwritten. Ten rows need 340 of the 556 available.
    D2D1_RECT_F untouched{1, 2, 3, 4};
    EXPECT_FALSE(renderer_.PaneScrollbar(Rows(10), kPane, untouched, thumb, maximum));
    ExpectRect(untouched, {1, 2, 3, 4}, "left alone when the rows fit");
    EXPECT_FALSE(renderer_.PaneScrollbar(Rows(0), kPane, untouched, thumb, maximum));
}

// The buttons are 32 square, 4 below the pane's top, and run leftwards from 8 inside its right
// edge with gaps of 2, so each starts 34 before the last.
TEST_F(RendererGeometryTest, PaneHeaderButtons) {
    ExpectRect(renderer_.PaneHeaderEndButtonRect(kPane), {1236, 144, 1268, 176}, "end");
    ExpectRect(renderer_.PaneHeaderSecondButtonRect(kPane), {1202, 144, 1234, 176}, "second");
    ExpectRect(renderer_.PaneHeaderThirdButtonRect(kPane), {1168, 144, 1200, 176}, "third");
}

// A separator is added only if the folder does not already end in one, and a forward slash counts
// as such. When either part is empty the other comes back alone, without a separator.
TEST(PaneRowPathTest, Joins) {
    struct Row {
        const char* name;
        std::wstring folder;
        std::wstring entry;
        std::wstring expected;
    };
    const Row rows[] = {
        {"drive root", L"C:\\", L"a.txt", L"C:\\a.txt"},
        {"folder", L"D:\\x", L"a.txt", L"D:\\x\\a.txt"},
        {"forward slash", L"D:/x/", L"a.txt", L"D:/x/a.txt"},
        {"no name", L"D:\\x", L"", L"D:\\x"},
        {"no folder", L"", L"a.txt", L"a.txt"},
    };
    for (const Row& row : rows) {
        PaneView view;
        view.address = row.folder;
        EXPECT_EQ(PaneRowPath(view, row.entry), row.expected) << row.name;
    }
}

}  // namespace
}  // namespace quorl::ui

// The column view's layout, column widths and width indices, and the renderer's geometry over it:
// the strip's scroll bar, the columns' scrolling and what a point of the column area hits.

#include "ui/view_model/column_view_layout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <numeric>
#include <vector>

#include "ui/view_model/hit_result.h"
#include "ui/renderer/main_renderer.h"
#include "ui/view_model/pane_view.h"

#include "tests/ui/renderer/renderer_geometry_fixture.h"

namespace quorl::ui {
namespace {

// Pins the column view's geometry in two stages. The free functions are called directly with a
// pane, the y where the columns start, the ancestor count and the widths; the fixture's tests then
// let the renderer derive the same layout from a PaneView and pass it on to the scroll bar and the
// hit test. Slots run from the root-most ancestor at 0 up to the parent, with the preview column
// as 10000. Scroll counts from the right end, so 0 shows the parent and the maximum shows the
// root. Slots keep their full width even where the strip cuts them.
struct Slot {
    int32_t index;
    float left, right;
};

// Compares the slots in order. The edges get a tolerance because they come from sums and
// differences of widths, while top and bottom must match as floats. A wrong count ends only this
// helper, not the calling test, and keeps the loop from reading past the shorter list.
void ExpectSlots(const ColumnViewLayout& layout, const std::vector<Slot>& expected, float top, float bottom,
                 const char* what) {
    ASSERT_EQ(layout.slots.size(), expected.size()) << what;
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(layout.slots[i].index, expected[i].index) << what << ", slot " << i;
        EXPECT_NEAR(layout.slots[i].left, expected[i].left, 0.01f) << what << ", slot " << i;
        EXPECT_NEAR(layout.slots[i].right, expected[i].right, 0.01f) << what << ", slot " << i;
        EXPECT_FLOAT_EQ(layout.slots[i].top, top) << what << ", slot " << i;
        EXPECT_FLOAT_EQ(layout.slots[i].bottom, bottom) << what << ", slot " << i;
    }
}

// Width index 0 is the preview column with a default of 220; higher indices are ancestors with a
// default of 200. A positive saved width is held between 120 and 560, so 50 becomes 120 and 900
// becomes 560. Zero, negative and NaN entries mean that nothing was saved.
TEST(ColumnWidthAtTest, DefaultsSavedWidthsAndTheirLimits) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        const char* name;
        std::vector<float> widths;
        uint64_t index;
        float width;
    } rows[] = {
        {"preview by default", {}, 0, 220},
        {"parent by default", {}, 1, 200},
        {"far ancestor by default", {}, 9, 200},
        {"saved", {0, 300}, 1, 300},
        {"too narrow", {0, 50}, 1, 120},
        {"too wide", {900}, 0, 560},
        {"zero is the default", {0, 0}, 1, 200},
        {"negative is the default", {-30}, 0, 220},
        {"not a number is the default", {nan}, 0, 220},
        {"beyond the saved ones", {250, 250}, 2, 200},
    };
    for (const auto& row : rows) EXPECT_FLOAT_EQ(ColumnWidthAt(row.widths, row.index), row.width) << row.name;
}

// The width index is count minus index, so a column keeps its saved width by its distance from the
// current folder, however deep that folder is: of five ancestors, 4 is the parent and gives 1, and
// 0 gives 5. An index outside the ancestors, such as the preview's 10000, gives 0.
TEST(CountFromIndexTest, AncestorsCountFromTheParent) {
    const struct {
        int32_t index;
        uint64_t count;
        uint64_t width_index;
    } rows[] = {{2, 5, 3}, {4, 5, 1}, {0, 5, 5}, {10000, 5, 0}, {-1, 5, 0}, {5, 5, 0}, {6, 5, 0}, {0, 0, 0}};
    for (const auto& row : rows) {
        EXPECT_EQ(CountFromIndex(row.index, row.count), row.width_index) << row.index << " of " << row.count;
    }
}

// The list keeps at least 240, so at exactly 240 nothing is left for a strip. The list then gets
// the whole pane.
TEST(LayoutColumnViewTest, APaneOfAtMost240DipShowsNoColumns) {
    for (const float width : {240.0f, 200.0f, 0.0f}) {
        const D2D1_RECT_F pane{10, 20, 10 + width, 500};
        const ColumnViewLayout layout = LayoutColumnView(pane, 60, 3, true, {}, 1.0f, 0.0f);
        EXPECT_FALSE(layout.valid) << width;
        EXPECT_FLOAT_EQ(layout.list_rect.left, pane.left) << width;
        EXPECT_FLOAT_EQ(layout.list_rect.right, pane.right) << width;
        EXPECT_TRUE(layout.slots.empty()) << width;
    }
}

// The strip gets 400 - 240 = 160 for a column of 200, which leaves 40 to scroll. The offset is the
// maximum less the scroll, 40 - 0, and moves the slot's left edge to -40. A preview of 220 would
// leave the list only 180.
TEST(LayoutColumnViewTest, OneAncestorIn400DipIsClippedAndScrolls) {
    const ColumnViewLayout layout = LayoutColumnView({0, 0, 400, 600}, 40, 1, true, {}, 1.0f, 0.0f);
    ASSERT_TRUE(layout.valid);
    EXPECT_FLOAT_EQ(layout.list_rect.left, 160.0f);
    EXPECT_FLOAT_EQ(layout.list_rect.right, 400.0f) << "the preview column does not fit";
    EXPECT_FLOAT_EQ(layout.strip_rect.right, 160.0f);
    EXPECT_FLOAT_EQ(layout.strip_rect.top, 40.0f);
    EXPECT_FLOAT_EQ(layout.max_scroll, 40.0f);
    EXPECT_FLOAT_EQ(layout.scroll_offset, 40.0f) << "a scroll of 0 shows the parent's right end";
    EXPECT_FLOAT_EQ(layout.total_width, 200.0f);
    ExpectSlots(layout, {{0, -40, 160}}, 40, 600, "the parent");
}

// The preview takes 220 off the right, and the strip gets at most half of the remaining 980, which
// is 490. Three columns of 200 make 600, so 110 are hidden.
TEST(LayoutColumnViewTest, ThreeAncestorsAndThePreviewIn1200Dip) {
    const ColumnViewLayout layout = LayoutColumnView({0, 0, 1200, 800}, 40, 3, true, {}, 1.0f, 0.0f);
    ASSERT_TRUE(layout.valid);
    EXPECT_FLOAT_EQ(layout.strip_rect.right, 490.0f);
    EXPECT_FLOAT_EQ(layout.max_scroll, 110.0f);
    EXPECT_FLOAT_EQ(layout.list_rect.left, 490.0f);
    EXPECT_FLOAT_EQ(layout.list_rect.right, 980.0f);
    ExpectSlots(layout, {{0, -110, 90}, {1, 90, 290}, {2, 290, 490}, {10000, 980, 1200}}, 40, 800,
                "the root-most column shows its right 90 pixels");

    const ColumnViewLayout root = LayoutColumnView({0, 0, 1200, 800}, 40, 3, true, {}, 1.0f, 110.0f);
    EXPECT_FLOAT_EQ(root.scroll_offset, 0.0f);
    ExpectSlots(root, {{0, 0, 200}, {1, 200, 400}, {2, 400, 600}, {10000, 980, 1200}}, 40, 800,
                "scrolled to the root: the parent is cut");
    // Scroll values out of range are held between 0 and the maximum: 5000 acts like 110, and -50
    // like 0.
    EXPECT_FLOAT_EQ(LayoutColumnView({0, 0, 1200, 800}, 40, 3, true, {}, 1.0f, 5000.0f).scroll_offset, 0.0f);
    EXPECT_FLOAT_EQ(LayoutColumnView({0, 0, 1200, 800}, 40, 3, true, {}, 1.0f, -50.0f).scroll_offset, 110.0f);

    // Saved widths by width index: the preview 300, the parent 150.
    const ColumnViewLayout saved = LayoutColumnView({0, 0, 1200, 800}, 40, 3, true, {300, 150}, 1.0f, 0.0f);
    // Only the parent has a saved ancestor width, so the sum is 200 + 200 + 150. The preview's 300
    // leaves 900, half of which is the strip's 450, and 100 stay hidden.
    EXPECT_FLOAT_EQ(saved.total_width, 550.0f);
    EXPECT_FLOAT_EQ(saved.strip_rect.right, 450.0f);
    ExpectSlots(saved, {{0, -100, 100}, {1, 100, 300}, {2, 300, 450}, {10000, 900, 1200}}, 40, 800, "saved widths");
}

// The default width grows with the scale, 200 x 2 = 400, from the pane's left edge at 100. The
// pane ends at 130, above the columns' start at 180, so the bottom is raised to 180 and the slot
// has no negative height.
TEST(LayoutColumnViewTest, ScaleAndAPaneShorterThanItsHeader) {
    const ColumnViewLayout layout = LayoutColumnView({100, 100, 1300, 130}, 180, 1, false, {}, 2.0f, 0.0f);
    ASSERT_TRUE(layout.valid);
    EXPECT_FLOAT_EQ(layout.strip_rect.right, 500.0f);
    ExpectSlots(layout, {{0, 100, 500}}, 180, 180, "the columns start and end below the header");
}

// 460 is the smallest pane that holds the list's 240 and the preview's 220, so one pixel less
// gives no layout.
TEST(LayoutColumnViewTest, WithoutAncestorsOnlyThePreviewColumnShows) {
    const ColumnViewLayout layout = LayoutColumnView({0, 0, 460, 600}, 40, 0, true, {}, 1.0f, 0.0f);
    ASSERT_TRUE(layout.valid);
    EXPECT_FLOAT_EQ(layout.strip_rect.right, 0.0f) << "the strip is empty";
    EXPECT_FLOAT_EQ(layout.list_rect.left, 0.0f);
    EXPECT_FLOAT_EQ(layout.list_rect.right, 240.0f);
    ExpectSlots(layout, {{10000, 240, 460}}, 40, 600, "preview");
    EXPECT_FALSE(LayoutColumnView({0, 0, 459, 600}, 40, 0, true, {}, 1.0f, 0.0f).valid) << "no room for it";
    EXPECT_FALSE(LayoutColumnView({0, 0, 1000, 600}, 40, 0, false, {}, 1.0f, 0.0f).valid) << "nothing to show";
}

// A pane 1200 x 800 at scale 1 with three ancestors of 100 rows and a preview column of `preview_rows`.
class ColumnViewGeometryTest : public RendererGeometryTest {
protected:
    // Each row's value equals its position, so an expected hit index reads the same either way.
    static std::shared_ptr<const std::vector<int32_t>> RowsOf(int32_t count) {
        auto rows = std::make_shared<std::vector<int32_t>>(static_cast<size_t>(count));
        std::iota(rows->begin(), rows->end(), 0);
        return rows;
    }

    // The column scroll stays at its default, which shows the parent's right end; tests that need
    // another position set it on the returned view.
    PaneView View(int32_t preview_rows = 5, size_t ancestors = 3) const {
        PaneView view;
        view.column_view = true;
        view.column_view_ready = true;
        auto set = std::make_shared<ColumnViewColumns>();
        set->columns.resize(ancestors);
        for (ColumnView& column : set->columns) column.rows = RowsOf(100);
        set->has_preview_column = true;
        set->preview_column.rows = RowsOf(preview_rows);
        view.column_set = std::move(set);
        return view;
    }

    // Turns a miss into ElementId::None, since the renderer leaves its output untouched then. A
    // caller that must check the return value itself passes `hit`.
    HitResult Hit(const PaneView& view, float x, float y, bool* hit = nullptr) const {
        HitResult out;
        const bool found = renderer_.HitTestColumnView(view, kPane, x, y, out);
        if (hit != nullptr) *hit = found;
        if (!found) out.element = ElementId::None;
        return out;
    }

    static constexpr D2D1_RECT_F kPane{0, 0, 1200, 800};
};

// The pane starts at 0, so the 40 is the header's height at scale 1. A view that is not ready gets
// the whole pane as its list.
TEST_F(ColumnViewGeometryTest, TheRenderersLayoutStartsBelowThePaneHeader) {
    PaneView view = View();
    const ColumnViewLayout layout = renderer_.LayoutColumnView(view, kPane);
    ASSERT_TRUE(layout.valid);
    EXPECT_FLOAT_EQ(layout.strip_rect.top, 40.0f);
    view.column_view_ready = false;
    const ColumnViewLayout waiting = renderer_.LayoutColumnView(view, kPane);
    EXPECT_FALSE(waiting.valid) << "columns not built for the folder yet";
    EXPECT_FLOAT_EQ(waiting.list_rect.right, 1200.0f);
    EXPECT_TRUE(waiting.slots.empty());
}

// The track is the strip of 490 less 4 at either end, so 482 long. The thumb takes the visible
// share of it, 490 / 600, about 393.6. At scroll 0 it touches the right end.
TEST_F(ColumnViewGeometryTest, TheStripScrollBar) {
    D2D1_RECT_F track{};
    D2D1_RECT_F thumb{};
    const ColumnViewLayout layout = renderer_.LayoutColumnView(View(), kPane);
    ASSERT_TRUE(renderer_.ColumnStripScrollbar(layout, track, thumb));
    ExpectRect(track, {4, 788, 486, 798}, "track");
    const float length = 490.0f * 482.0f / 600.0f;
    ExpectRect(thumb, {486 - length, 788, 486, 798}, "thumb at the right end");

    PaneView scrolled = View();
    // Half of the maximum of 110, so the thumb has half of the free track on its left.
    scrolled.column_scroll = 55;
    ASSERT_TRUE(renderer_.ColumnStripScrollbar(renderer_.LayoutColumnView(scrolled, kPane), track, thumb));
    EXPECT_NEAR(thumb.left, 4 + (482 - length) / 2, 0.01f) << "half way";

    // A single column of 200 fits the strip completely, so there is no scroll range and no bar.
    PaneView one = View(5, 1);
    EXPECT_FALSE(renderer_.ColumnStripScrollbar(renderer_.LayoutColumnView(one, kPane), track, thumb))
        << "nothing to scroll";
    EXPECT_FALSE(renderer_.ColumnStripScrollbar(ColumnViewLayout{}, track, thumb)) << "no columns";

    // A strip of 20 pixels has a track of 12: the thumb keeps to it instead of growing to 32.
    const ColumnViewLayout narrow = renderer_.LayoutColumnView(View(), D2D1_RECT_F{0, 0, 260, 800});
    ASSERT_FLOAT_EQ(narrow.strip_rect.right, 20.0f);
    ASSERT_TRUE(renderer_.ColumnStripScrollbar(narrow, track, thumb));
    // The visible share alone would give 20 x 12 / 600 = 0.4; the minimum length applies first and
    // the track's 12 then limits it.
    ExpectRect(thumb, {4, 788, 16, 798}, "thumb as wide as its track");
    EXPECT_FALSE(renderer_.ColumnStripScrollbar(renderer_.LayoutColumnView(View(), D2D1_RECT_F{0, 0, 248, 800}),
                                                track, thumb))
        << "a strip of 8 pixels has no track";
}

// A column's list loses 34 of its height: 28 for the title and 6 for the bottom padding. 300
// leaves 266, and a column too low for both gives 0, not a negative height.
TEST_F(ColumnViewGeometryTest, AColumnsOwnScroll) {
    EXPECT_FLOAT_EQ(renderer_.ColumnListViewport(D2D1_RECT_F{0, 40, 200, 340}), 266.0f);
    EXPECT_FLOAT_EQ(renderer_.ColumnListViewport(D2D1_RECT_F{0, 40, 200, 60}), 0.0f);

    ColumnView column;
    column.rows = RowsOf(100);
    // 100 rows of 34 less the viewport: 3400 - 300. A negative viewport counts as 0.
    EXPECT_FLOAT_EQ(renderer_.ColumnMaxScroll(column, 300), 3100.0f);
    EXPECT_FLOAT_EQ(renderer_.ColumnMaxScroll(column, -10), 3400.0f);
    column.follow_selection = true;
    column.selected_row = 10;
    // Row 10 starts at 340; centring takes off (300 - 34) / 2 = 133 and gives 207. The same sum
    // gives 3233 for row 99 and -133 for row 0, which are held to 3100 and 0.
    EXPECT_FLOAT_EQ(renderer_.ColumnScrollOffset(column, 300), 207.0f) << "the selected row centred";
    column.selected_row = 99;
    EXPECT_FLOAT_EQ(renderer_.ColumnScrollOffset(column, 300), 3100.0f);
    column.selected_row = 0;
    EXPECT_FLOAT_EQ(renderer_.ColumnScrollOffset(column, 300), 0.0f);
    column.selected_row = -1;
    column.scroll = 500;
    // While a column follows its selection the stored scroll of 500 is ignored, even with no row
    // selected.
    EXPECT_FLOAT_EQ(renderer_.ColumnScrollOffset(column, 300), 0.0f) << "following without a selection";
    column.follow_selection = false;
    EXPECT_FLOAT_EQ(renderer_.ColumnScrollOffset(column, 300), 500.0f);
    renderer_.SetDpiScale(2.0f);
    EXPECT_FLOAT_EQ(renderer_.ColumnScrollOffset(column, 300), 1000.0f) << "DIP times the scale";
    // No row list is set here at all, and this must count as zero rows.
    ColumnView empty;
    EXPECT_FLOAT_EQ(renderer_.ColumnMaxScroll(empty, 300), 0.0f);
    EXPECT_FLOAT_EQ(renderer_.ColumnScrollOffset(empty, 300), 0.0f);
}

TEST_F(ColumnViewGeometryTest, WhatAPointOfTheColumnsHits) {
    // Slots: 0 from -110 to 90, 1 to 290, 2 to 490, the preview from 980; the strip's track from
    // 4 to 486 between 788 and 798, its thumb from 92.4. Lists start at 68 with rows of 34.
    const PaneView view = View(100);
    // The meaning of `index` depends on the element: 0 is the track and 1 the thumb for the strip,
    // a row for an entry, -1 for the rest. `sub_index` names the column. The points also fix the
    // order of the rules: the bar wins over the rows beneath it and reaches 2 above its track, and
    // a divider wins over rows within 4 of its line. An ancestor's divider is its right edge, the
    // preview's its left edge. At y 785 the row is (785 - 68) / 34, so 21.
    const struct {
        const char* name;
        float x, y;
        ElementId element;
        int32_t index;
        int32_t sub_index;
    } cases[] = {
        {"track left of the thumb", 50, 790, ElementId::ColumnViewStrip, 0, -1},
        {"the thumb", 200, 790, ElementId::ColumnViewStrip, 1, -1},
        {"2 above the track", 200, 786, ElementId::ColumnViewStrip, 1, -1},
        {"3 above the track", 200, 785, ElementId::ColumnViewEntry, 21, 1},
        {"the root-most column's divider", 93, 300, ElementId::ColumnViewDivider, -1, 0},
        {"the parent's divider", 486, 300, ElementId::ColumnViewDivider, -1, 2},
        {"the preview's divider", 977, 300, ElementId::ColumnViewDivider, -1, 10000},
        {"4.5 from a divider", 94.5f, 300, ElementId::ColumnViewEntry, 6, 1},
        {"a column's title", 150, 67, ElementId::ColumnViewColumn, -1, 1},
        {"a column's first row", 150, 68, ElementId::ColumnViewEntry, 0, 1},
        {"the visible part of the root-most column", 10, 102, ElementId::ColumnViewEntry, 1, 0},
        {"a preview row", 1000, 68 + 34 * 2, ElementId::ColumnViewEntry, 2, 10000},
        {"the preview's bottom padding", 1000, 795, ElementId::ColumnViewColumn, -1, 10000},
        {"the header above the columns", 150, 39, ElementId::None, -1, -1},
        {"the current list", 700, 300, ElementId::None, -1, -1},
    };
    for (const auto& c : cases) {
        const HitResult hit = Hit(view, c.x, c.y);
        EXPECT_EQ(hit.element, c.element) << c.name;
        // On a miss the index fields were not written by the hit test, so they are not compared.
        if (c.element == ElementId::None) continue;
        EXPECT_EQ(hit.index, c.index) << c.name;
        EXPECT_EQ(hit.sub_index, c.sub_index) << c.name;
    }
}

TEST_F(ColumnViewGeometryTest, RowsFollowTheColumnsScrollAndStopAtItsLastRow) {
    PaneView view = View(3);
    // The record stays shared with the view, so changes to it reach the hit test.
    const auto columns = std::make_shared<ColumnViewColumns>(*view.column_set);
    view.column_set = columns;
    columns->columns[1].scroll = 34;
    // Needed for the scroll above to count, since a following column takes its position from the
    // selection.
    columns->columns[1].follow_selection = false;
    EXPECT_EQ(Hit(view, 150, 68).index, 1) << "scrolled by a row";
    columns->columns[1].follow_selection = true;
    columns->columns[1].selected_row = 50;
    // 50 x 34 - (726 - 34) / 2 = 1354.
    EXPECT_EQ(Hit(view, 150, 68).index, 39);
    EXPECT_EQ(Hit(view, 1000, 68 + 34 * 2).element, ElementId::ColumnViewEntry);
    const HitResult below = Hit(view, 1000, 68 + 34 * 3);
    EXPECT_EQ(below.element, ElementId::ColumnViewColumn) << "below the preview's three rows";
    EXPECT_EQ(below.index, -1);
    // The column keeps its slot without a row list, so the point still hits the column but no
    // entry.
    columns->columns[2].rows.reset();
    EXPECT_EQ(Hit(view, 400, 68).element, ElementId::ColumnViewColumn) << "a column without rows";
}

// The parent's divider lies at its full right edge, 600, not where the strip cuts it. So 598 is
// near a divider but falls in the current list, and 489 is one pixel from the cut yet hits a row.
// At 403 the divider belongs to column 1, which ends at 400.
TEST_F(ColumnViewGeometryTest, ADividerBeyondTheStripIsNotHit) {
    PaneView view = View();
    // Scrolled to the root: the parent runs from 400 to 600 and is cut at 490.
    view.column_scroll = 110;
    bool found = true;
    Hit(view, 598, 300, &found);
    EXPECT_FALSE(found) << "the parent's right edge lies beyond the strip";
    EXPECT_EQ(Hit(view, 403, 300).element, ElementId::ColumnViewDivider);
    EXPECT_EQ(Hit(view, 403, 300).sub_index, 1);
    EXPECT_EQ(Hit(view, 489, 300).element, ElementId::ColumnViewEntry) << "the parent's visible part";
    EXPECT_EQ(Hit(view, 489, 300).sub_index, 2);
}

// Covers two ways to miss: a pane without the column view, and a point on the current list between
// strip and preview. A caller can therefore set up a result beforehand and keep it when the
// columns do not answer.
TEST_F(ColumnViewGeometryTest, NoColumnViewNoHitAndTheResultIsLeftAlone) {
    PaneView view = View();
    view.column_view = false;
    HitResult out;
    out.element = ElementId::Item;
    out.index = 7;
    EXPECT_FALSE(renderer_.HitTestColumnView(view, kPane, 150, 300, out));
    EXPECT_EQ(out.element, ElementId::Item);
    EXPECT_EQ(out.index, 7);
    view.column_view = true;
    EXPECT_FALSE(renderer_.HitTestColumnView(view, kPane, 700, 300, out));
    EXPECT_EQ(out.element, ElementId::Item);
}

}  // namespace
}  // namespace quorl::ui

// The choice of the main window's cursor from what is dragged and what lies under the pointer.

#include "app/window/window_cursor.h"

#include <gtest/gtest.h>

namespace quorl {
namespace {

using E = ui::ElementId;

// Fills in only the hit; the other facts keep their defaults, which the table takes to mean that
// nothing is being dragged. A row built from this alone therefore tests the choice by element and
// index, and the cases below add drag flags one at a time on top of it.
CursorFacts Over(E element, int32_t index = -1) {
    CursorFacts facts;
    facts.hit.element = element;
    facts.hit.index = index;
    return facts;
}

// Cases with two competing facts pin the order of the checks. The tab drag also has
// sidebarSplitter set and lies over a pane splitter, yet must give SizeAll.
TEST(WindowCursorTest, DragsComeFirstThenTheElementUnderThePointer) {
    CursorFacts tab_drag = Over(E::PaneSplitter, 0);
    tab_drag.tabDrag = true;
    tab_drag.sidebarSplitter = true;
    // Two drags at once over a preview: the splitter's flag has to win, or the row would get
    // ClosedHand from previewPanning.
    CursorFacts splitter = Over(E::DetailsPreviewBox);
    splitter.sidebarSplitter = true;
    splitter.previewPanning = true;
    CursorFacts panning = Over(E::Item);
    panning.previewPanning = true;
    CursorFacts picture = Over(E::DetailsPreviewBox);
    picture.previewIsPicture = true;
    // The same element gives three cursors: index 1001 is a swap button and gives Hand, while
    // lower indices are splitters, whose direction comes from hitSplitterVertical.
    CursorFacts vertical = Over(E::PaneSplitter, 1);
    vertical.hitSplitterVertical = true;
    // The pointer has slipped off the splitter onto an item, so the direction must come from the
    // drag's own flag and not from the hit.
    CursorFacts dragging_split = Over(E::Item);
    dragging_split.paneSplitterDrag = true;
    dragging_split.paneSplitterDragVertical = true;
    CursorFacts column = Over(E::Item);
    column.columnResize = true;
    const struct {
        const char* name;
        CursorFacts facts;
        WindowCursor cursor;
    } rows[] = {
        {"a tab drag over anything", tab_drag, WindowCursor::SizeAll},
        {"the sidebar splitter before a pan", splitter, WindowCursor::SizeWestEast},
        {"a pan anywhere", panning, WindowCursor::ClosedHand},
        {"over a picture preview", picture, WindowCursor::OpenHand},
        {"over a listing preview", Over(E::DetailsPreviewBox), WindowCursor::Default},
        {"the collapse button", Over(E::DetailsCollapse), WindowCursor::Hand},
        {"a column resize", column, WindowCursor::SizeWestEast},
        {"the details pane's edge", Over(E::DetailsSplitter), WindowCursor::SizeWestEast},
        {"a column divider", Over(E::ColumnDivider), WindowCursor::SizeWestEast},
        {"a column view divider", Over(E::ColumnViewDivider), WindowCursor::SizeWestEast},
        {"a side-by-side pane splitter drag", dragging_split, WindowCursor::SizeWestEast},
        {"a swap button", Over(E::PaneSplitter, 1001), WindowCursor::Hand},
        {"a side-by-side splitter", vertical, WindowCursor::SizeWestEast},
        {"a stacked splitter", Over(E::PaneSplitter, 0), WindowCursor::SizeNorthSouth},
        {"the search box", Over(E::SearchBox), WindowCursor::Hand},
        {"a tip's action", Over(E::TipAction), WindowCursor::Hand},
        {"the search options", Over(E::SearchOptions), WindowCursor::Arrow},
        {"the address box", Over(E::AddressBox), WindowCursor::IBeam},
        {"a settings link", Over(E::SettingsToggle, 100000), WindowCursor::Hand},
        {"a settings toggle", Over(E::SettingsToggle, 3), WindowCursor::Default},
        {"a file row", Over(E::Item, 2), WindowCursor::Default},
    };
    for (const auto& row : rows) EXPECT_EQ(ChooseWindowCursor(row.facts), row.cursor) << row.name;
}

}  // namespace
}  // namespace quorl

// The live sketch of the system context-menu page: the order of its entries, the rows that fit and
// the summary rows for the rest, the hidden section, and the drop position that a drag finds, for
// entries that can be moved and for those that Windows places.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "tests/ui/view_model/settings_layout_fixture.h"
#include "ui/view_model/system_menu_sketch_layout.h"

namespace quorl::ui {
namespace {

using Entry = SysCtxView::SketchEntry;

// A side panel's content 300 DIP wide (wider than the sketch's 290 DIP) from x = 100, y = 0.
D2D1_RECT_F Area(float heightDip, float s = 1.0f) { return {100 * s, 0, 400 * s, heightDip * s}; }

Entry Visible(int32_t position = 1, bool positionable = true) {
    Entry entry;
    entry.position = position;
    entry.positionable = positionable;
    return entry;
}

Entry Hidden() {
    Entry entry;
    entry.hidden = true;
    entry.positionable = true;
    return entry;
}

SysCtxView Dragging(std::vector<Entry> entries, int32_t dragged, float pointerY) {
    SysCtxView view;
    view.sketch_entries = std::move(entries);
    view.dragging = true;
    view.drag_entry = dragged;
    view.drag_y = pointerY;
    view.drag_grab = 0;
    return view;
}

D2D1_RECT_F Row(float top, float s = 1.0f) { return {104 * s, top * s, 386 * s, (top + 28) * s}; }

size_t ShownRows(const SystemMenuSketchLayout& sketch) {
    size_t shown = 0;
    for (const D2D1_RECT_F& r : sketch.entry_rects) shown += IsZero(r) ? 0 : 1;
    return shown;
}

TEST(SystemMenuSketchTest, StoredArrangementOrdersTopDefaultBottomAndHidden) {
    for (const float s : {1.0f, 1.5f}) {
        SCOPED_TRACE("scale " + std::to_string(s));
        SysCtxView view;
        // A default place may carry any number other than 0 and 3.
        view.sketch_entries = {Visible(5), Visible(0), Visible(3), Visible(1), Hidden(), Visible(0)};
        SystemMenuSketchLayout sketch;
        LayoutSystemMenuEntries(sketch, view, Area(600, s), s, true);
        ExpectRectNear(sketch.caption, {100 * s, 0, 400 * s, 20 * s}, "caption");
        ExpectRectNear(sketch.footer_hint, {100 * s, 562 * s, 400 * s, 600 * s}, "footer_hint");
        // Top (1, 5), default (0, 3), bottom (2), each in list order; rows 4 DIP inside the frame,
        // which is at most 290 DIP wide.
        ExpectRectNear(sketch.entry_rects[1], Row(30, s), "entry 1");
        ExpectRectNear(sketch.entry_rects[5], Row(58, s), "entry 5");
        ExpectRectNear(sketch.entry_rects[0], Row(86, s), "entry 0");
        ExpectRectNear(sketch.entry_rects[3], Row(114, s), "entry 3");
        ExpectRectNear(sketch.entry_rects[2], Row(142, s), "entry 2");
        ExpectRectNear(sketch.menu_frame, {100 * s, 26 * s, 390 * s, 174 * s}, "menu_frame");
        ExpectRectNear(sketch.hidden_header, {100 * s, 186 * s, 390 * s, 208 * s}, "hidden_header");
        ExpectRectNear(sketch.entry_rects[4], Row(212, s), "entry 4");
        ExpectRectNear(sketch.hidden_frame, {100 * s, 208 * s, 390 * s, 244 * s}, "hidden_frame");
        for (const D2D1_RECT_F& header : sketch.section_headers) EXPECT_TRUE(IsZero(header));
        EXPECT_TRUE(IsZero(sketch.more_visible));
        EXPECT_TRUE(IsZero(sketch.more_hidden));
        EXPECT_FALSE(sketch.has_drop_target);
        EXPECT_EQ(sketch.drop_position, -1);
    }
}

TEST(SystemMenuSketchTest, ANarrowAreaBoundsTheSketchByItsOwnWidth) {
    SysCtxView view;
    view.sketch_entries = {Visible()};
    SystemMenuSketchLayout sketch;
    LayoutSystemMenuEntries(sketch, view, {0, 0, 200, 400}, 1.0f, false);
    ExpectRectNear(sketch.entry_rects[0], {4, 30, 196, 58}, "entry 0");
    ExpectRectNear(sketch.menu_frame, {0, 26, 200, 62}, "menu_frame");
}

TEST(SystemMenuSketchTest, EmptyMenuAndEmptyHiddenSectionKeepOneRowEach) {
    SysCtxView view;
    SystemMenuSketchLayout sketch;
    LayoutSystemMenuEntries(sketch, view, Area(600), 1.0f, true);
    EXPECT_TRUE(sketch.entry_rects.empty());
    ExpectRectNear(sketch.menu_frame, {100, 26, 390, 62}, "menu_frame");
    ExpectRectNear(sketch.hidden_frame, {100, 96, 390, 132}, "hidden_frame");

    view.sketch_entries = {Visible(), Visible()};
    LayoutSystemMenuEntries(sketch, view, Area(600), 1.0f, true);
    // Nothing hidden: the frame still holds one empty row, where the drop hint goes.
    EXPECT_NEAR(Height(sketch.hidden_frame), 36.0f, kPixelTolerance);
    EXPECT_TRUE(IsZero(sketch.more_hidden));
}

TEST(SystemMenuSketchTest, FourOrMoreHiddenEntriesReserveOnlyThreeHiddenRows) {
    // In a 600 DIP panel 20 visible entries get 16 rows beside one reserved hidden row, 15 beside two
    // and 14 beside three or more; one row of those is the summary.
    struct Case {
        int hidden;
        int32_t moreVisible;
        size_t hiddenRows;
        int32_t moreHidden;
    };
    const Case cases[] = {{0, 5, 0, 0}, {1, 5, 1, 0}, {2, 6, 2, 0}, {3, 7, 3, 0}, {4, 7, 2, 2}, {6, 7, 2, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.hidden) + " hidden");
        SysCtxView view;
        view.sketch_entries.assign(20, Visible());
        for (int i = 0; i < c.hidden; ++i) view.sketch_entries.push_back(Hidden());
        SystemMenuSketchLayout sketch;
        LayoutSystemMenuEntries(sketch, view, Area(600), 1.0f, false);
        EXPECT_EQ(sketch.more_visible_count, c.moreVisible);
        EXPECT_FALSE(IsZero(sketch.more_visible));
        size_t hiddenRows = 0;
        for (size_t i = 20; i < sketch.entry_rects.size(); ++i) hiddenRows += IsZero(sketch.entry_rects[i]) ? 0 : 1;
        EXPECT_EQ(hiddenRows, c.hiddenRows);
        EXPECT_EQ(sketch.more_hidden_count, c.moreHidden);
        EXPECT_EQ(IsZero(sketch.more_hidden), c.moreHidden == 0);
        EXPECT_LE(sketch.hidden_frame.bottom, sketch.footer_hint.top);
    }
}

// Twenty visible entries: 12 pinned to the top, 17 to the bottom, 4 with a move waiting and 9 with a
// hide waiting; the others at their default place.
std::vector<Entry> TwentyEntries() {
    std::vector<Entry> entries(20, Visible());
    entries[12].position = 0;
    entries[17].position = 3;
    entries[4].pending_position = 1;
    entries[9].pending_visibility = 1;
    return entries;
}

TEST(SystemMenuSketchTest, TwentyEntriesInEightRowsShowSevenAndASummaryOfThirteen) {
    // A 380 DIP panel without hidden entries holds 8 rows.
    SysCtxView view;
    view.sketch_entries = TwentyEntries();
    SystemMenuSketchLayout sketch;
    LayoutSystemMenuEntries(sketch, view, Area(380), 1.0f, true);
    EXPECT_EQ(ShownRows(sketch), 7u);
    EXPECT_EQ(sketch.more_visible_count, 13);
    // The pinned entries and those with waiting changes first, then the first in display order; the
    // summary stands where the first entry left out would be.
    ExpectRectNear(sketch.entry_rects[12], Row(30), "entry 12");
    ExpectRectNear(sketch.entry_rects[0], Row(58), "entry 0");
    ExpectRectNear(sketch.entry_rects[1], Row(86), "entry 1");
    ExpectRectNear(sketch.entry_rects[2], Row(114), "entry 2");
    ExpectRectNear(sketch.more_visible, Row(142), "more_visible");
    ExpectRectNear(sketch.entry_rects[4], Row(170), "entry 4");
    ExpectRectNear(sketch.entry_rects[9], Row(198), "entry 9");
    ExpectRectNear(sketch.entry_rects[17], Row(226), "entry 17");
    EXPECT_NEAR(sketch.menu_frame.bottom, 258.0f, kPixelTolerance);
}

TEST(SystemMenuSketchTest, ADraggedEntryTakesTheFirstOfTheSevenRows) {
    // With a repositionable entry dragged, the three section headers take 60 DIP: 440 DIP hold 8 rows.
    // Entry 15 comes first, then the pinned and waiting ones, then the first by display order.
    SysCtxView view = Dragging(TwentyEntries(), 15, 0.0f);
    const SketchBuckets buckets = BuildSketchBuckets(view, 15, kSketchDropDefault);
    SystemMenuSketchLayout sketch;
    sketch.footer_hint = {100, 402, 400, 440};
    const D2D1_RECT_F slot = ArrangeSketch(sketch, buckets, view, Area(440), 1.0f, 15);
    EXPECT_FALSE(IsZero(slot));
    EXPECT_TRUE(IsZero(sketch.entry_rects[15]));
    EXPECT_EQ(ShownRows(sketch), 6u);
    EXPECT_EQ(sketch.more_visible_count, 13);
    for (const int32_t i : {12, 4, 9, 17, 0, 1}) EXPECT_FALSE(IsZero(sketch.entry_rects[static_cast<size_t>(i)])) << i;
    EXPECT_TRUE(IsZero(sketch.entry_rects[2]));
    // Top: its header and entry 12; Default: its header, 0, 1, the summary, 4, 9 and the dragged
    // entry (15 comes after 9 in list order); Bottom: its header and 17.
    ExpectRectNear(sketch.section_headers[0], {104, 30, 386, 50}, "Top");
    ExpectRectNear(sketch.entry_rects[12], Row(50), "entry 12");
    ExpectRectNear(sketch.section_headers[1], {104, 78, 386, 98}, "Default");
    ExpectRectNear(sketch.more_visible, Row(154), "more_visible");
    ExpectRectNear(slot, Row(238), "slot");
    ExpectRectNear(sketch.section_headers[2], {104, 266, 386, 286}, "Bottom");
    ExpectRectNear(sketch.entry_rects[17], Row(286), "entry 17");

    // The whole drag: the pointer at the top drops it on Top, where it follows entry 12.
    SystemMenuSketchLayout dragged;
    LayoutSystemMenuEntries(dragged, view, Area(440), 1.0f, true);
    ASSERT_TRUE(dragged.has_drop_target);
    EXPECT_EQ(dragged.drop_position, kSketchDropTop);
    ExpectRectNear(dragged.drop_slot, Row(78), "drop_slot");
    ExpectRectNear(dragged.drag_ghost, Row(0), "drag_ghost");
    EXPECT_EQ(ShownRows(dragged), 6u);
    EXPECT_EQ(dragged.more_visible_count, 13);
}

TEST(SystemMenuSketchTest, AWindowsPlacedEntryHasTwoDropPositions) {
    // Entry 2 is placed by Windows: wherever the pointer goes, it can only stay or be hidden, and no
    // Top, Default or Bottom headers appear.
    std::vector<Entry> entries = {Visible(), Visible(0), Visible(1, false), Visible(3), Hidden()};
    std::set<int32_t> found;
    for (float y = -100.0f; y <= 700.0f; y += 7.0f) {
        SysCtxView view = Dragging(entries, 2, y);
        SystemMenuSketchLayout sketch;
        LayoutSystemMenuEntries(sketch, view, Area(600), 1.0f, true);
        ASSERT_TRUE(sketch.has_drop_target) << "pointer at " << y;
        found.insert(sketch.drop_position);
        for (const D2D1_RECT_F& header : sketch.section_headers) EXPECT_TRUE(IsZero(header)) << "pointer at " << y;
        EXPECT_TRUE(IsZero(sketch.entry_rects[2]));
    }
    EXPECT_EQ(found, (std::set<int32_t>{kSketchDropDefault, kSketchDropHidden}));

    // The same entry, when it may be moved, also reaches Top and Bottom.
    entries[2].positionable = true;
    std::set<int32_t> movable;
    for (float y = -100.0f; y <= 700.0f; y += 7.0f) {
        SystemMenuSketchLayout sketch;
        LayoutSystemMenuEntries(sketch, Dragging(entries, 2, y), Area(600), 1.0f, true);
        movable.insert(sketch.drop_position);
    }
    EXPECT_EQ(movable, (std::set<int32_t>{kSketchDropTop, kSketchDropDefault, kSketchDropBottom, kSketchDropHidden}));
}

TEST(SystemMenuSketchTest, DropPositionsOfTheOnlyEntryAndTheirTie) {
    // One movable entry, nothing hidden: Top puts its slot at 50, Default at 70, Bottom at 90 (below
    // one, two or three headers) and Hidden at 132.
    struct Case {
        float pointer;
        int32_t position;
        float slotTop;
    };
    const Case cases[] = {
        {-500.0f, kSketchDropTop, 50},     // above the panel: its top
        {60.0f, kSketchDropTop, 50},       // as near to Top as to Default: the earlier wins
        {61.0f, kSketchDropDefault, 70},
        {81.0f, kSketchDropBottom, 90},
        {115.0f, kSketchDropHidden, 132},
        {5000.0f, kSketchDropHidden, 132}, // below the panel: its last row position
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("pointer at " + std::to_string(c.pointer));
        SystemMenuSketchLayout sketch;
        LayoutSystemMenuEntries(sketch, Dragging({Visible()}, 0, c.pointer), Area(600), 1.0f, true);
        ASSERT_TRUE(sketch.has_drop_target);
        EXPECT_EQ(sketch.drop_position, c.position);
        ExpectRectNear(sketch.drop_slot, Row(c.slotTop), "drop_slot");
        const float ghostTop = std::clamp(c.pointer, 0.0f, 572.0f);
        ExpectRectNear(sketch.drag_ghost, Row(ghostTop), "drag_ghost");
        // The headers stand while the entry is dragged, in every arrangement.
        EXPECT_FALSE(IsZero(sketch.section_headers[0]));
        EXPECT_FALSE(IsZero(sketch.section_headers[2]));
    }
}

TEST(SystemMenuSketchTest, TheGrabOffsetShiftsThePointer) {
    SysCtxView view = Dragging({Visible()}, 0, 75.0f);
    view.drag_grab = 14.0f;
    SystemMenuSketchLayout sketch;
    LayoutSystemMenuEntries(sketch, view, Area(600), 1.0f, true);
    // 75 - 14 = 61: nearer to Default's slot at 70 than to Top's at 50.
    EXPECT_EQ(sketch.drop_position, kSketchDropDefault);
    ExpectRectNear(sketch.drag_ghost, Row(61), "drag_ghost");
}

TEST(SystemMenuSketchTest, NoDragIsConsideredWithoutAValidDraggedEntry) {
    struct Case {
        const char* name;
        bool dragging;
        int32_t entry;
        bool evaluate;
    };
    const Case cases[] = {
        {"not dragging", false, 1, true},
        {"drag not evaluated", true, 1, false},
        {"entry out of range", true, 3, true},
        {"no entry", true, -1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SysCtxView view = Dragging({Visible(), Visible(), Hidden()}, c.entry, 40.0f);
        view.dragging = c.dragging;
        SystemMenuSketchLayout sketch;
        LayoutSystemMenuEntries(sketch, view, Area(600), 1.0f, c.evaluate);
        EXPECT_FALSE(sketch.has_drop_target);
        EXPECT_EQ(sketch.drop_position, -1);
        EXPECT_TRUE(IsZero(sketch.drop_slot));
        EXPECT_TRUE(IsZero(sketch.drag_ghost));
        EXPECT_EQ(ShownRows(sketch), 3u);
        for (const D2D1_RECT_F& header : sketch.section_headers) EXPECT_TRUE(IsZero(header));
    }
}

TEST(SystemMenuSketchTest, ADragWhoseEveryCandidateFindsNoRowKeepsThePlainSketch) {
    // A 120 DIP panel holds one visible row, the summary, and one hidden row, its summary: the dragged
    // entry finds no row at its place nor among the hidden.
    SysCtxView view = Dragging({Visible(1, false), Visible(), Visible(), Hidden()}, 0, 30.0f);
    SystemMenuSketchLayout sketch;
    LayoutSystemMenuEntries(sketch, view, Area(120), 1.0f, true);
    EXPECT_FALSE(sketch.has_drop_target);
    EXPECT_EQ(sketch.drop_position, -1);
    EXPECT_TRUE(IsZero(sketch.drag_ghost));
    // As stored: the one visible row is the summary of all three, and the hidden entry has its row.
    EXPECT_EQ(sketch.more_visible_count, 3);
    EXPECT_EQ(ShownRows(sketch), 1u);
    EXPECT_FALSE(IsZero(sketch.entry_rects[3]));
}

TEST(SystemMenuSketchTest, BucketsOfEachCandidate) {
    SysCtxView view;
    view.sketch_entries = {Hidden(), Visible(), Visible(3), Hidden(), Visible(1, false), Hidden()};
    view.sketch_entries[5].pending_visibility = 1;

    const SketchBuckets stored = BuildSketchBuckets(view, -1, -1);
    EXPECT_EQ(stored.visible_order, (std::vector<int32_t>{1, 4, 2}));
    // Entries with a waiting change lead the hidden section.
    EXPECT_EQ(stored.hidden_order, (std::vector<int32_t>{5, 0, 3}));
    EXPECT_EQ(stored.positions, (std::vector<int32_t>{1, 1, 3, 1, 1, 1}));

    struct Case {
        int32_t dragged;
        int32_t candidate;
        std::vector<int32_t> visible;
        std::vector<int32_t> hidden;
        int32_t position;
    };
    const Case cases[] = {
        {1, kSketchDropTop, {1, 4, 2}, {5, 0, 3}, 0},
        {4, kSketchDropTop, {1, 4, 2}, {5, 0, 3}, 1},  // placed by Windows: it keeps its place
        {1, kSketchDropBottom, {4, 1, 2}, {5, 0, 3}, 3},
        {2, kSketchDropDefault, {1, 2, 4}, {5, 0, 3}, 1},
        {1, kSketchDropHidden, {4, 2}, {1, 5, 0, 3}, 1},
        {3, kSketchDropDefault, {1, 3, 4, 2}, {5, 0}, 1},
        // As stored, the dragged entry still leads the hidden section.
        {3, -1, {1, 4, 2}, {3, 5, 0}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("entry " + std::to_string(c.dragged) + " at " + std::to_string(c.candidate));
        const SketchBuckets b = BuildSketchBuckets(view, c.dragged, c.candidate);
        EXPECT_EQ(b.visible_order, c.visible);
        EXPECT_EQ(b.hidden_order, c.hidden);
        EXPECT_EQ(b.positions[static_cast<size_t>(c.dragged)], c.position);
    }
}

}  // namespace
}  // namespace quorl::ui

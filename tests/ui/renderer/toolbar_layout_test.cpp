// The toolbar's placement, the selection bar and the breadcrumbs at scale 1, without a device: text
// measures nothing, so measured buttons take their fallback widths.

#include "ui/renderer/main_renderer.h"
#include "ui/renderer/breadcrumbs.h"
#include "ui/renderer/toolbar_draw.h"
#include "ui/renderer/toolbar_layout.h"

#include <gtest/gtest.h>

#include "app/panes/window_ops/row_presentation.h"
#include "core/ui_language.h"
#include "tests/ui/renderer/renderer_geometry_fixture.h"
#include "ui/view_model/pane_view.h"

namespace quorl::ui {
namespace {

using T = ToolbarLayout;

// A rectangle counts as shown when it has a positive width. Height plays no part, so a hidden
// button must keep its left and right edges equal, as a zeroed rectangle does.
bool Shown(const D2D1_RECT_F& r) { return r.left < r.right; }

// A window whose width right of the 48 DIP rail is `free` DIP (below 900 DIP the sidebar is the rail).
ToolbarLayout Placed(MainRenderer& renderer, float free) {
    // Callers must keep `free` under 852, or the window reaches 900 DIP and the 48 added here is
    // no longer the sidebar's width. The renderer comes in by reference, so items, grouping and
    // drop state set on it beforehand shape the result. LayoutToolbar takes New's width as given,
    // which is why the compact choice below 600 is made here. The final 0 keeps the filter closed.
    ToolbarLayout layout;
    const float width = free + 48.0f;
    renderer.LayoutToolbar(layout, width, renderer.NewButtonWidth(free < 600.0f), 0.0f);
    return layout;
}

TEST_F(RendererGeometryTest, ToolbarAtTheDefaultSize) {
    ToolbarLayout layout;
    renderer_.LayoutToolbar(layout, 1280, renderer_.NewButtonWidth(false), 0.0f);
    // The sidebar takes 224 of the 1280 DIP, leaving 1056. Search gets 0.27 of that, 285.12 DIP,
    // and ends 4 DIP before the window's edge: 1276 - 285.12 = 990.88.
    ExpectRect(layout[T::kSearch], {990.88f, 52, 1276, 88}, "search");
    ExpectRect(renderer_.SearchBoxRect(1280), {990.88f, 52, 1276, 88}, "search query");
    ExpectRect(layout[T::kBack], {228, 54, 258, 86}, "back");
    ExpectRect(layout[T::kRefresh], {952.88f, 54, 982.88f, 86}, "refresh");
    // The left edge is Back's 228 plus three 34 DIP steps and a 4 DIP gap. The right edge is tied
    // to the search box: 990.88 less an 8 DIP gap, the 30 DIP Refresh button and another 4 DIP gap
    // gives 948.88.
    ExpectRect(layout[T::kAddress], {334, 52, 948.88f, 88}, "address");
    ExpectRect(layout[T::kNew], {228, 98, 300, 130}, "new");
    ExpectRect(layout[T::kCut], {312, 98, 342, 130}, "cut");
    ExpectRect(layout[T::kMore], {1244, 98, 1276, 130}, "more");
    ExpectRect(layout[T::kSplitLayout], {1142, 98, 1172, 130}, "split layout");
    // Sort and Filter take their 88 DIP fallbacks, right-aligned against the toggles.
    ExpectRect(layout[T::kFilter], {1041, 98, 1129, 130}, "filter");
    ExpectRect(layout[T::kSort], {947, 98, 1035, 130}, "sort");
    // The fixture's untouched grouping state shows no button; setting groupMode to 0 brings it out
    // in a later test.
    EXPECT_FALSE(Shown(layout[T::kGroup]));
}

// Walks the free width down through the limits at which the toolbar gives up space. Most rows sit
// directly on or one DIP below a limit, so a comparison that is off by one, or `<` turned into
// `<=`, changes a result.
TEST_F(RendererGeometryTest, ToolbarBreakpoints) {
    struct Row {
        const char* name;
        float free;
        bool editButtons;
        // Distance from the left edge of one navigation button to the next, not the width of a
        // button.
        float navPitch;
        float searchWidth;
        float sortWidth;
    };
    // The search width is 0.27 of the free width with a floor of 140: 540 gives 145.8, while 499
    // would give 134.73 and is raised to 140. Under 480 the box becomes a 32 DIP button. Sort
    // changes from its 88 DIP fallback to a 32 DIP icon already below 700.
    const Row rows[] = {
        {"roomy", 760, true, 34, 205.2f, 88},
        {"below 700: icon buttons", 699, true, 34, 188.73f, 32},
        {"540: edit buttons", 540, true, 34, 145.8f, 32},
        {"539: none", 539, false, 34, 145.53f, 32},
        {"below 500: narrow pitch", 499, false, 26, 140, 32},
        {"below 480: search button", 479, false, 26, 32, 32},
    };
    for (const Row& row : rows) {
        const ToolbarLayout layout = Placed(renderer_, row.free);
        // Cut, Delete and the column view toggle stand for their groups, which appear and vanish
        // together at 540.
        EXPECT_EQ(Shown(layout[T::kCut]), row.editButtons) << row.name;
        EXPECT_EQ(Shown(layout[T::kDelete]), row.editButtons) << row.name;
        EXPECT_EQ(Shown(layout[T::kColumnView]), row.editButtons) << row.name;
        EXPECT_NEAR(layout[T::kForward].left - layout[T::kBack].left, row.navPitch, 0.01f) << row.name;
        EXPECT_NEAR(layout[T::kSearch].right - layout[T::kSearch].left, row.searchWidth, 0.01f) << row.name;
        EXPECT_NEAR(layout[T::kSort].right - layout[T::kSort].left, row.sortWidth, 0.01f) << row.name;
    }
    // Below 480 DIP the search query covers the whole navigation row while it is edited.
    ExpectRect(renderer_.SearchBoxRect(479 + 48), {52, 52, 523, 88}, "expanded search");
}

// Items occupy consecutive entries from kFirstItem, pinned commands first and apps after them.
// toolbarItemCount is the total, so 3 with one pinned command means two apps.
TEST_F(RendererGeometryTest, ToolbarItemsFollowTheEditButtons) {
    renderer_.toolbarItemCount = 3;
    renderer_.pinnedCommandCount = 1;
    const ToolbarLayout wide = Placed(renderer_, 760);
    ASSERT_TRUE(Shown(wide[T::kFirstItem]));
    EXPECT_FLOAT_EQ(wide[T::kFirstItem].left, wide[T::kDelete].right + 13.0f);
    // The first app after the pinned command sits 9 DIP further than the 34 DIP pitch.
    EXPECT_FLOAT_EQ(wide[T::kFirstItem + 1].left - wide[T::kFirstItem].left, 43.0f);
    EXPECT_FLOAT_EQ(wide[T::kFirstItem + 2].left - wide[T::kFirstItem + 1].left, 34.0f);

    // Under 540 the items disappear along with the edit buttons. An app being dragged needs a
    // place to land, so appDropActive brings them back, and with Delete hidden they line up after
    // New instead.
    EXPECT_FALSE(Shown(Placed(renderer_, 539)[T::kFirstItem]));
    renderer_.appDropActive = true;
    const ToolbarLayout dragging = Placed(renderer_, 539);
    ASSERT_TRUE(Shown(dragging[T::kFirstItem]));
    EXPECT_FLOAT_EQ(dragging[T::kFirstItem].left, dragging[T::kNew].right + 13.0f);
    // The same renderer serves the next layout, so the drag state has to be cleared before the
    // crowded case.
    renderer_.appDropActive = false;

    // Fourteen items: at most thirteen places, and none overlaps the Sort group.
    renderer_.toolbarItemCount = 14;
    renderer_.pinnedCommandCount = 0;
    const ToolbarLayout crowded = Placed(renderer_, 760);
    for (size_t i = 0; i < T::kMaxItems; ++i) {
        // Places without room stay hidden and have no meaningful edges, so only the shown ones are
        // compared with Sort.
        if (Shown(crowded[T::kFirstItem + i])) {
            EXPECT_LT(crowded[T::kFirstItem + i].right, crowded[T::kSort].left);
        }
    }
    // Index 12 is the thirteenth place. Twelve steps of 34 DIP alone use 408 of the 760 DIP, and
    // New, the edit buttons, Sort, Filter and the toggles need their share too, so width runs out
    // before the cap on places matters.
    EXPECT_FALSE(Shown(crowded[T::kFirstItem + 12]));
}

// Mode 0 is already a grouping and shows the button; -1 means none. Since the label measures
// nothing here, the width depends on the lower limit, which matches the 32 DIP of an icon button.
TEST_F(RendererGeometryTest, GroupButtonNeverShrinksBelowItsIcon) {
    renderer_.groupMode = 0;
    const ToolbarLayout grouped = Placed(renderer_, 760);
    ASSERT_TRUE(Shown(grouped[T::kGroup]));
    EXPECT_FLOAT_EQ(grouped[T::kGroup].left, grouped[T::kFilter].right + 6.0f);
    EXPECT_GE(grouped[T::kGroup].right - grouped[T::kGroup].left, 32.0f);
    renderer_.groupMode = -1;
    EXPECT_FALSE(Shown(Placed(renderer_, 760)[T::kGroup]));
}

// The last argument of LayoutToolbar is the opening progress from 0 to 1, and the width follows it
// linearly: 88 + 0.5 * (220 - 88) = 154.
TEST_F(RendererGeometryTest, FilterGrowsTowardItsOpenWidth) {
    ToolbarLayout closed;
    ToolbarLayout half;
    ToolbarLayout open;
    renderer_.LayoutToolbar(closed, 1280, 72, 0.0f);
    renderer_.LayoutToolbar(half, 1280, 72, 0.5f);
    renderer_.LayoutToolbar(open, 1280, 72, 1.0f);
    EXPECT_FLOAT_EQ(closed[T::kFilter].right - closed[T::kFilter].left, 88.0f);
    EXPECT_FLOAT_EQ(half[T::kFilter].right - half[T::kFilter].left, 154.0f);
    EXPECT_FLOAT_EQ(open[T::kFilter].right - open[T::kFilter].left, 220.0f);
    const D2D1_RECT_F client{0, 0, 1280, 800};
    const D2D1_RECT_F box = renderer_.FilterBoxRect(client, 1.0f);
    // Both parts are checked relative to the box, so they must be asked for with the same client
    // and progress. The clear button starts 30 DIP before the right edge and the edit stops 34
    // before it, which leaves 4 DIP between them.
    ExpectRect(renderer_.FilterClearButtonRect(client, 1.0f), {box.right - 30, 101, box.right - 3, 127}, "clear");
    ExpectRect(renderer_.FilterEditRect(client, 1.0f, true), {box.left + 34, 98, box.right - 34, 130}, "edit");
}

// Both rows rise by 46 DIP: navigation from 52 to 6 and commands from 98 to 52, with their heights
// unchanged. In the top row the search box must also end 231 DIP earlier than usual, on top of its
// normal 4 DIP margin.
TEST_F(RendererGeometryTest, VerticalTabsMoveTheNavigationRowUp) {
    renderer_.SetVerticalTabs(true);
    ToolbarLayout layout;
    renderer_.LayoutToolbar(layout, 1280, 72, 0.0f);
    EXPECT_FLOAT_EQ(layout[T::kAddress].top, 6.0f);
    EXPECT_FLOAT_EQ(layout[T::kAddress].bottom, 42.0f);
    EXPECT_FLOAT_EQ(layout[T::kSearch].right, 1280.0f - 231.0f - 4.0f);
    EXPECT_FLOAT_EQ(layout[T::kNew].top, 52.0f);
    EXPECT_FLOAT_EQ(layout[T::kNew].bottom, 84.0f);
}

// The menu part is cut from the right end of the button, 32 DIP wide normally and 28 when compact.
// With newPrimaryMode 2 there is no separate main action, so the menu covers the whole button.
TEST_F(RendererGeometryTest, NewButtonParts) {
    EXPECT_FLOAT_EQ(renderer_.NewButtonWidth(true), 60.0f);
    const D2D1_RECT_F button{228, 98, 300, 130};
    ExpectRect(renderer_.NewButtonMenuRect(button, false), {268, 98, 300, 130}, "menu part");
    ExpectRect(renderer_.NewButtonMenuRect(button, true), {272, 98, 300, 130}, "compact menu part");
    renderer_.newPrimaryMode = 2;
    ExpectRect(renderer_.NewButtonMenuRect(button, false), {228, 98, 300, 130}, "new only");
    EXPECT_EQ(renderer_.NewButtonGlyph(), L"\uE710");
    renderer_.newPrimaryMode = 1;
    // The glyph depends on the kind created last while newPrimaryMode is 1, so both fields are set
    // before it is read again.
    renderer_.lastNewIsText = true;
    EXPECT_EQ(renderer_.NewButtonGlyph(), L"\uE8A5");
}

TEST_F(RendererGeometryTest, WideSearchWidthKeepsRoomForTheAddress) {
    struct Row {
        const char* name;
        float wideDip;
        float searchLeft;
        float addressRight;
    };
    // At 1280 the free width is 1056 DIP: 0.27 of it is 285.12, under the 360 and 520 DIP asked for.
    const Row rows[] = {
        {"no search", 0, 990.88f, 948.88f},
        {"a search tab", 360, 916, 874},
        {"the search edit", 520, 756, 714},
    };
    for (const Row& row : rows) {
        renderer_.wideSearchWidthDip = row.wideDip;
        ToolbarLayout layout;
        renderer_.LayoutToolbar(layout, 1280, renderer_.NewButtonWidth(false), 0.0f);
        EXPECT_NEAR(layout[T::kSearch].left, row.searchLeft, 0.01f) << row.name;
        EXPECT_NEAR(layout[T::kSearch].right, 1276.0f, 0.01f) << row.name;
        EXPECT_NEAR(layout[T::kAddress].right, row.addressRight, 0.01f) << row.name;
        // SearchBoxRect works out the edit's place separately from the toolbar layout; if the two
        // disagreed, the edit would not cover the box drawn for it.
        EXPECT_NEAR(renderer_.SearchBoxRect(1280).left, row.searchLeft, 0.01f) << row.name;
    }
    // A window with little room keeps the 60 DIP the wide edit leaves the address box.
    renderer_.wideSearchWidthDip = 520;
    ToolbarLayout narrow;
    // A full 520 DIP search would start at 696 - 520 = 176 and push the address box's end to 134,
    // left of its own start at 158. The request is therefore an upper wish, and the search shrinks
    // until the address has its 60 DIP.
    renderer_.LayoutToolbar(narrow, 700, 60, 0.0f);
    EXPECT_NEAR(narrow[T::kAddress].right - narrow[T::kAddress].left, 60.0f, 0.01f);
}

TEST_F(RendererGeometryTest, NewButtonTurnsCompactBelow600) {
    // 599 DIP right of the rail: the 60 DIP icon button; at 600 the measured one.
    const D2D1_RECT_F compact = renderer_.NewButtonRect(599 + 48);
    const D2D1_RECT_F full = renderer_.NewButtonRect(600 + 48);
    EXPECT_FLOAT_EQ(compact.right - compact.left, 60.0f);
    EXPECT_FLOAT_EQ(full.right - full.left, renderer_.NewButtonWidth(false));
    // Guards the check above it: if the full width were also 60, both sides of the limit would
    // look alike and the test could not tell them apart.
    EXPECT_NE(full.right - full.left, 60.0f);
}

// With panes present, their number and rectangles decide and the stored kind is ignored: 8 is side
// by side, 10 stacked, 9 one pane, 11 three, 12 four or more. Only an empty list falls back to the
// stored kind, clamped to the known range.
TEST(SplitLayoutGlyphTest, TwoViewsDrawTheirGeometry) {
    const auto slots = [](std::initializer_list<D2D1_RECT_F> rects) {
        std::vector<PaneSlot> out;
        // Only the rectangle matters to the glyph, so the view stays default and both flags stay
        // false.
        for (const D2D1_RECT_F& r : rects) out.push_back(PaneSlot{PaneView{}, r, false, false});
        return out;
    };
    const D2D1_RECT_F left{228, 140, 740, 768};
    const D2D1_RECT_F right{744, 140, 1276, 768};
    const D2D1_RECT_F top{228, 140, 1276, 450};
    const D2D1_RECT_F bottom{228, 454, 1276, 768};
    struct Row {
        const char* name;
        int32_t kind;
        std::vector<PaneSlot> panes;
        int expected;
    };
    // In the touching row the second pane starts at 739.5 while the first ends at 740. A strict
    // comparison of the edges would see an overlap and call the pair stacked, so the half pixel
    // has to be tolerated.
    const Row rows[] = {
        {"side by side kind", 1, slots({left, right}), 8},
        {"stored side by side, laid out stacked", 1, slots({top, bottom}), 10},
        {"stored stacked, laid out side by side", 2, slots({left, right}), 8},
        {"stacked kind", 2, slots({top, bottom}), 10},
        {"touching within a pixel is side by side", 2, slots({left, {739.5f, 140, 1276, 768}}), 8},
        {"one pane", 0, slots({left}), 9},
        {"one pane of a split kind", 3, slots({left}), 9},
        {"three panes", 3, slots({left, right, top}), 11},
        {"three panes of the single kind", 0, slots({left, right, top}), 11},
        {"four panes", 4, slots({left, right, top, bottom}), 12},
        {"five panes", 0, slots({left, right, top, bottom, left}), 12},
        {"no views: the stored kind", 3, {}, 11},
        {"an unknown kind is clamped", 9, {}, 12},
    };
    for (const Row& row : rows) EXPECT_EQ(SplitLayoutGlyphKind(row.kind, row.panes), row.expected) << row.name;
}

TEST(SelectionBarTest, Widths) {
    struct Row {
        const char* name;
        float scale;
        float text;
        int32_t commands;
        float expected;
    };
    // More and Clear take 58, each command 30 more, up to six. Text costs its width plus 14, or 4
    // without any, and commands add a gap of 7. The closing 27 is the bar's own 4 plus the 13
    // before and 10 after it. Three commands: 4 + 148 + 7 + 27 = 186; a 60 px text alone: 74 + 58
    // + 27 = 159.
    const Row rows[] = {
        {"three commands, no text", 1, 0, 3, 186},
        {"count text only", 1, 60, 0, 159},
        {"more than six", 1, 0, 9, 4 + 238 + 7 + 27},
        {"no commands", 1, 0, 0, 89},
        {"scaled", 2, 0, 3, 372},
    };
    for (const Row& row : rows) {
        EXPECT_FLOAT_EQ(SelectionBarWidth(row.scale, row.text, row.commands), row.expected) << row.name;
    }
}

// Space is given up in a fixed order: the count text first, then commands from the last one, and
// finally the whole bar. More and Clear are never dropped singly.
TEST_F(RendererGeometryTest, SelectionBarDropsTextThenCommands) {
    ToolbarLayout toolbar;
    toolbar[T::kNew] = D2D1_RECT_F{100, 98, 160, 130};
    toolbar[T::kDelete] = D2D1_RECT_F{300, 98, 330, 130};
    struct Row {
        const char* name;
        float sortLeft;
        bool text;
        int32_t commands;
    };
    // The bar starts at 343; with a 50 px text and three commands it needs 64 + 148 + 7 + 4 px and
    // ends 10 px before Sort.
    const Row rows[] = {
        {"everything fits", 343 + 64 + 148 + 11 + 10, true, 3},
        {"text dropped", 343 + 64 + 148 + 11 + 9, false, 3},
        {"one command less", 343 + 4 + 148 + 11 + 9, false, 2},
        {"only More and Clear", 343 + 4 + 58 + 4 + 10, false, 0},
        {"nothing", 343 + 4 + 58 + 4 + 9, false, -1},
    };
    for (const Row& row : rows) {
        toolbar[T::kSort] = D2D1_RECT_F{row.sortLeft, 98, row.sortLeft + 88, 130};
        const SelectionBarLayout bar = PlaceSelectionBar(toolbar, 1, 50, 3);
        EXPECT_EQ(Shown(bar[SelectionBarLayout::kBar]), row.commands >= 0) << row.name;
        if (row.commands < 0) continue;
        EXPECT_FLOAT_EQ(bar[SelectionBarLayout::kBar].left, 343.0f) << row.name;
        EXPECT_EQ(Shown(bar[SelectionBarLayout::kText]), row.text) << row.name;
        for (int32_t k = 0; k < 6; ++k) {
            EXPECT_EQ(Shown(bar[SelectionBarLayout::kFirstCommand + k]), k < row.commands) << row.name << " " << k;
        }
        EXPECT_FLOAT_EQ(bar[SelectionBarLayout::kClear].left - bar[SelectionBarLayout::kMore].left, 30.0f) << row.name;
        EXPECT_LE(bar[SelectionBarLayout::kBar].right, row.sortLeft - 10.0f) << row.name;
    }
    SelectionBarLayout none;
    renderer_.LayoutSelectionBar(none, toolbar, 1280, 0, 3);
    EXPECT_FALSE(Shown(none[SelectionBarLayout::kBar]));
}

// Drive paths and the Recycle Bin hang under a root crumb with an empty path, while network paths
// begin at the server. Long-path prefixes vanish from labels and paths, and a drive's path gains
// its backslash, since a bare `C:` does not name the root folder. Program locations form one crumb
// labelled by their argument, or by a word for their kind.
TEST(BreadcrumbSegmentsTest, Examples) {
    struct Crumb {
        std::wstring label;
        std::wstring path;
    };
    struct Row {
        const char* name;
        std::wstring location;
        std::vector<Crumb> expected;
    };
    // Labels the program translates are fetched through the same lookup, so the expectations hold
    // in whichever language is active.
    const std::wstring pc = LocalizedString(1048);
    const Row rows[] = {
        {"drive folder", L"C:\\Users\\demo",
         {{pc, L""}, {L"C:", L"C:\\"}, {L"Users", L"C:\\Users"}, {L"demo", L"C:\\Users\\demo"}}},
        {"long network form", L"\\\\?\\UNC\\srv\\docs\\x",
         {{L"srv", L"\\\\srv"}, {L"docs", L"\\\\srv\\docs"}, {L"x", L"\\\\srv\\docs\\x"}}},
        {"tag", L"quorl:tag:red", {{L"red", L"quorl:tag:red"}}},
        {"long drive form with trailing backslash", L"\\\\?\\C:\\Temp\\",
         {{pc, L""}, {L"C:", L"C:\\"}, {L"Temp", L"C:\\Temp"}}},
        {"bare drive", L"C:", {{pc, L""}, {L"C:", L"C:\\"}}},
        {"bare server", L"\\\\srv", {{L"srv", L"\\\\srv"}}},
        {"empty", L"", {{pc, L""}}},
        {"tag without argument", L"quorl:tag", {{LocalizedString(1052), L"quorl:tag"}}},
        {"unlisted kind", L"quorl:workspace:7", {{L"workspace", L"quorl:workspace:7"}}},
        {"recycle bin", L"quorl:recycle", {{pc, L""}, {LocalizedString(1312), L"quorl:recycle"}}},
    };
    for (const Row& row : rows) {
        const std::vector<BreadcrumbSegment> segments =
            BreadcrumbSegments(row.location, ReadProgramLocation(row.location));
        // Stops the test on a mismatch, because the loop indexes `expected` by the number of
        // segments returned.
        ASSERT_EQ(segments.size(), row.expected.size()) << row.name;
        for (size_t i = 0; i < segments.size(); ++i) {
            EXPECT_EQ(segments[i].label, row.expected[i].label) << row.name << " " << i;
            EXPECT_EQ(segments[i].path, row.expected[i].path) << row.name << " " << i;
        }
    }
}

TEST_F(RendererGeometryTest, BreadcrumbsFillTheAddressBox) {
    std::vector<BreadcrumbItem> items;
    BreadcrumbLocation location;
    location.location = L"C:\\Users\\demo";
    renderer_.LayoutBreadcrumbs(location, 1280, items);
    ASSERT_EQ(items.size(), 4u);
    // Unmeasured labels leave each crumb its 16 DIP margins; 14 DIP separate them.
    ExpectRect(items[0].rect, {338, 54, 354, 86}, "first");
    ExpectRect(items[3].rect, {338 + 3 * 30, 54, 354 + 3 * 30, 86}, "last");
    EXPECT_EQ(items[3].path, L"C:\\Users\\demo");

    // The box holds 606.88 px: twenty crumbs. A deeper folder keeps its last twenty.
    std::wstring deep = L"C:";
    // With the root and the drive this makes 32 crumbs. Twenty need 20 * 16 + 19 * 14 = 586 px and
    // a twenty-first would need 616, more than the box holds, so twelve are cut from the front and
    // d10 becomes the first.
    for (int i = 0; i < 30; ++i) deep += L"\\d" + std::to_wstring(i);
    location.location = deep;
    // The vector still holds the previous four crumbs; the layout must replace them rather than
    // append.
    renderer_.LayoutBreadcrumbs(location, 1280, items);
    ASSERT_EQ(items.size(), 20u);
    EXPECT_EQ(items.front().label, L"d10");
    EXPECT_EQ(items.back().label, L"d29");
    EXPECT_FLOAT_EQ(items.front().rect.left, 338.0f);

    // A search shows its scope's crumbs and then its query.
    location.location = L"quorl:search:report";
    location.search_view = true;
    location.search_context = true;
    location.scope = L"D:\\Work";
    location.query = L"report";
    renderer_.LayoutBreadcrumbs(location, 1280, items);
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[2].path, L"D:\\Work");
    EXPECT_EQ(items[3].label, L"report");
    EXPECT_EQ(items[3].path, L"quorl:search:report");
    // An empty query would leave a crumb with nothing to read, so a localized word takes its
    // place.
    location.query.clear();
    renderer_.LayoutBreadcrumbs(location, 1280, items);
    EXPECT_EQ(items.back().label, LocalizedString(1051));
}

// The title replaces only the label; the crumb's path stays the full address, so clicking it still
// reaches the right place. Folders, searches and the Recycle Bin ignore the title, and an untitled
// program location falls back to its argument, here 0f3c.
TEST_F(RendererGeometryTest, AProgramLocationsCrumbIsNamedByThePaneTitleAndLeadsToTheLocation) {
    struct Crumb {
        std::wstring label;
        std::wstring path;
    };
    struct Row {
        const char* name;
        std::wstring address;
        std::wstring title;
        std::vector<Crumb> expected;
    };
    const std::wstring pc = LocalizedString(1048);
    const Row rows[] = {
        {"a tag, by its name", L"quorl:tag:0f3c", L"red", {{L"red", L"quorl:tag:0f3c"}}},
        {"a saved search", L"quorl:saved-search:2", L"Invoices", {{L"Invoices", L"quorl:saved-search:2"}}},
        {"the starred items", L"quorl:starred", L"Starred", {{L"Starred", L"quorl:starred"}}},
        {"a program location without a title", L"quorl:tag:0f3c", L"", {{L"0f3c", L"quorl:tag:0f3c"}}},
        {"a search keeps its own word", L"quorl:search:x", L"Searching", {{LocalizedString(1051), L"quorl:search:x"}}},
        {"the Recycle Bin", L"quorl:recycle", L"Recycle Bin",
         {{pc, L""}, {LocalizedString(1312), L"quorl:recycle"}}},
        {"a folder is split, whatever its title", L"\\\\srv\\share", L"Offline",
         {{L"srv", L"\\\\srv"}, {L"share", L"\\\\srv\\share"}}},
        {"This PC", L"", L"This PC", {{pc, L""}}},
    };
    for (const Row& row : rows) {
        PaneView pane;
        pane.address = row.address;
        pane.title = row.title;
        // The pane is built by hand, so the parsed form must be filled in from the same address;
        // otherwise address and address_location would describe different places.
        pane.address_location = ReadProgramLocation(row.address);
        std::vector<BreadcrumbItem> items;
        renderer_.LayoutBreadcrumbs(BreadcrumbLocationOf(pane), 1280, items);
        ASSERT_EQ(items.size(), row.expected.size()) << row.name;
        for (size_t i = 0; i < items.size(); ++i) {
            EXPECT_EQ(items[i].label, row.expected[i].label) << row.name << " " << i;
            EXPECT_EQ(items[i].path, row.expected[i].path) << row.name << " " << i;
        }
    }
}

}  // namespace
}  // namespace quorl::ui

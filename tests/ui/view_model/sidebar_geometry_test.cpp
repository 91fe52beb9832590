// The sidebar's hit test, its row buttons and the staging-tray block's geometry, at scale 1 without a
// drawing device. A 1280 x 800 window has its sidebar from (0, 52) to (224, 768); with the sidebar
// setting at 360 it reaches x 360.

#include "ui/view_model/sidebar_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tests/ui/renderer/renderer_geometry_fixture.h"
#include "ui/renderer/main_renderer.h"
#include "ui/view_model/hit_test/sidebar_hit_test.h"
#include "ui/view_model/hit_test/window_hit_test.h"
#include "ui/view_model/window_view_model.h"

namespace quorl::ui {
namespace {

SidebarSection Section(const wchar_t* title, size_t rows, bool compact = false) {
    SidebarSection section;
    section.kind = 3;
    section.title = title;
    for (size_t i = 0; i < rows; ++i) {
        SidebarEntry entry;
        entry.label = L"row " + std::to_wstring(i);
        entry.location = L"C:\\place" + std::to_wstring(i);
        entry.compact = compact;
        section.entries.push_back(entry);
    }
    return section;
}

class SidebarHitTest : public RendererGeometryTest {
protected:
    HitResult At(const WindowViewModel& vm, float x, float y, float width = 1280, float height = 800) {
        return HitTestSidebar(renderer_, vm, width, height, x, y);
    }
};

TEST_F(SidebarHitTest, RailAtSixtyDipFullFormAtSixtyOne) {
    WindowViewModel vm;
    vm.sidebar_sections.push_back(Section(L"Places", 2));
    for (const float width : {60.0f, 61.0f}) {
        std::vector<SidebarElement> elements;
        vm.LayoutSidebar(D2D1_RECT_F{0, 52, width, 768}, 1.0f, elements);
        ASSERT_FALSE(elements.empty());
        const uint32_t header = static_cast<uint32_t>(width <= 60.0f ? SidebarElementKind::kSectionIcon
                                                                     : SidebarElementKind::kSectionHeader);
        EXPECT_EQ(elements.front().kind, header) << width;
    }
    // At twice the scale the limit is 120 pixels.
    std::vector<SidebarElement> elements;
    vm.LayoutSidebar(D2D1_RECT_F{0, 104, 120, 1536}, 2.0f, elements);
    EXPECT_EQ(elements.front().kind, static_cast<uint32_t>(SidebarElementKind::kSectionIcon));
    vm.LayoutSidebar(D2D1_RECT_F{0, 104, 122, 1536}, 2.0f, elements);
    EXPECT_EQ(elements.front().kind, static_cast<uint32_t>(SidebarElementKind::kSectionHeader));
}

// An 800 x 280 window shows the rail from y 52 to 248; with the tray's 44 DIP kept free, rows may
// reach y 204. Of ten tags after the section icon (52 to 90) three fit; the third becomes the "+n"
// marker that counts itself and the seven that did not fit.
TEST_F(SidebarHitTest, TheOverflowMarkerCountsItselfAndIsNeverHit) {
    WindowViewModel vm;
    vm.sidebar_sections.push_back(Section(L"Tags", 10, true));
    std::vector<SidebarElement> elements;
    vm.LayoutSidebar(renderer_.SidebarRect(800, 280), 1.0f, elements);
    int32_t markers = 0;
    int32_t rows = 0;
    for (const SidebarElement& element : elements) {
        if (element.kind == static_cast<uint32_t>(SidebarElementKind::kOverflow)) {
            ++markers;
            EXPECT_EQ(element.value, 8);
            EXPECT_FLOAT_EQ(element.rect.top, 154.0f);
        }
        if (element.kind == static_cast<uint32_t>(SidebarElementKind::kTagRow)) ++rows;
    }
    EXPECT_EQ(markers, 1);
    EXPECT_EQ(rows, 2);

    const HitResult onMarker = At(vm, 20, 160, 800, 280);
    EXPECT_EQ(onMarker.element, ElementId::SidebarBackground);
    EXPECT_EQ(onMarker.index, -1) << "the rail keeps no section bands";
    const HitResult onRow = At(vm, 20, 130, 800, 280);
    EXPECT_EQ(onRow.element, ElementId::SidebarItem);
    EXPECT_EQ(onRow.item, 1);
    const HitResult onIcon = At(vm, 20, 60, 800, 280);
    EXPECT_EQ(onIcon.element, ElementId::SidebarSectionHeader);
    EXPECT_EQ(onIcon.index, 0);
    EXPECT_EQ(onIcon.key, L"Tags");
    // The rail's tray block is drawn but takes no clicks.
    EXPECT_EQ(At(vm, 20, 230, 800, 280).element, ElementId::None);
}

// Full form: the header from y 60 to 96, rows of 32 DIP from y 100 with a 2 DIP gap.
TEST_F(SidebarHitTest, HeadersRowsButtonsAndBands) {
    WindowViewModel vm;
    SidebarSection places = Section(L"Places", 3);
    places.action_kind = 3;
    places.entries[0].closable = true;
    places.entries[1].expandable = true;
    vm.sidebar_sections.push_back(places);
    vm.tray.hidden = true;

    const HitResult header = At(vm, 50, 70);
    EXPECT_EQ(header.element, ElementId::SidebarSectionHeader);
    EXPECT_EQ(header.flags, 3);
    EXPECT_EQ(header.index, 0);
    EXPECT_EQ(header.section, 3);
    EXPECT_EQ(header.key, L"Places");
    EXPECT_EQ(header.sub_index, -1);
    EXPECT_EQ(At(vm, 170, 70).element, ElementId::SidebarSectionButton) << "56 to 28 DIP before the right end";
    EXPECT_EQ(At(vm, 188, 70).element, ElementId::SidebarSectionHeader);
    // The button that offers a server folder to index waits for the network index: its place is
    // part of the header.
    WindowViewModel network = vm;
    network.sidebar_sections[0].action_kind = 2;
    EXPECT_EQ(At(network, 170, 70).element, ElementId::SidebarSectionHeader);
    EXPECT_EQ(At(network, 170, 70).flags, 2);

    const HitResult close = At(vm, 199, 116);
    EXPECT_EQ(close.element, ElementId::SidebarItemButton);
    EXPECT_EQ(close.index, 0);
    EXPECT_EQ(close.text, L"C:\\place0");
    EXPECT_EQ(At(vm, 188, 116).element, ElementId::SidebarItem) << "left of the 18 DIP button";
    const HitResult chevron = At(vm, 199, 150);
    EXPECT_EQ(chevron.element, ElementId::SidebarItemEject);
    EXPECT_EQ(chevron.index, 1);
    EXPECT_EQ(At(vm, 199, 184).element, ElementId::SidebarItem) << "a row with neither button";

    const HitResult row = At(vm, 50, 184);
    EXPECT_EQ(row.element, ElementId::SidebarItem);
    EXPECT_EQ(row.index, 2);
    EXPECT_EQ(row.section, 3);
    EXPECT_EQ(row.item, 2);
    EXPECT_EQ(row.key, L"row 2");
    EXPECT_EQ(row.text, L"C:\\place2");

    // Between the last row (ending at 200) and the section's end (216) lies its band.
    const HitResult band = At(vm, 50, 210);
    EXPECT_EQ(band.element, ElementId::SidebarBackground);
    EXPECT_EQ(band.index, 0);
    EXPECT_EQ(band.section, 3);
    const HitResult below = At(vm, 50, 400);
    EXPECT_EQ(below.element, ElementId::SidebarBackground);
    EXPECT_EQ(below.index, -1);
    EXPECT_EQ(below.section, -1);
}

TEST_F(SidebarHitTest, AnEmptySectionWithAnActionKeepsItsBand) {
    WindowViewModel vm;
    SidebarSection workspaces;
    workspaces.kind = 1;
    workspaces.action_kind = 1;
    vm.sidebar_sections.push_back(workspaces);
    SidebarSection hidden = Section(L"Hidden", 2);
    hidden.hidden = true;
    vm.sidebar_sections.push_back(hidden);
    vm.sidebar_sections.push_back(Section(L"Places", 1));
    vm.tray.hidden = true;
    // The empty section takes 60 to 74; the hidden one nothing; the next header starts at 74.
    const HitResult band = At(vm, 50, 66);
    EXPECT_EQ(band.element, ElementId::SidebarBackground);
    EXPECT_EQ(band.index, 0);
    EXPECT_EQ(band.section, 1);
    const HitResult header = At(vm, 50, 76);
    EXPECT_EQ(header.element, ElementId::SidebarSectionHeader);
    EXPECT_EQ(header.index, 2);
}

TEST_F(SidebarHitTest, RowButtonsAndWhoCloses) {
    ExpectRect(SidebarCloseButtonRect(D2D1_RECT_F{8, 100, 216, 132}, 1.0f), {190, 107, 208, 125}, "close");
    ExpectRect(SidebarChevronRect(D2D1_RECT_F{8, 100, 216, 132}, 1.0f), {188, 105, 210, 127}, "chevron");
    ExpectRect(SidebarCloseButtonRect(D2D1_RECT_F{16, 200, 432, 264}, 2.0f), {380, 214, 416, 250}, "close, scaled");
    SidebarEntry entry;
    EXPECT_FALSE(SidebarRowIsClosable(entry));
    entry.location = L"quorl:workspace:3";
    EXPECT_TRUE(SidebarRowIsClosable(entry));
    entry.indent_level = 1;
    EXPECT_FALSE(SidebarRowIsClosable(entry)) << "a folder inside a workspace";
    entry.closable = true;
    EXPECT_TRUE(SidebarRowIsClosable(entry));
    entry = SidebarEntry{};
    entry.location = L"quorl:workspaces";
    EXPECT_FALSE(SidebarRowIsClosable(entry));
}

TEST_F(SidebarHitTest, TheScrollbarTrackComesFirst) {
    WindowViewModel vm;
    vm.sidebar_sections.push_back(Section(L"Places", 40));
    D2D1_RECT_F track{};
    D2D1_RECT_F thumb{};
    float largest = 0;
    ASSERT_TRUE(renderer_.SidebarScrollbar(vm, 1280, 800, track, thumb, largest));
    const HitResult hit = At(vm, track.left + 2, track.top + 20);
    EXPECT_EQ(hit.element, ElementId::Scrollbar);
    EXPECT_EQ(hit.sub_index, 2);
}

TEST_F(SidebarHitTest, RowRectangleQueries) {
    WindowViewModel vm;
    vm.sidebar_sections.push_back(Section(L"Places", 2));
    SidebarSection tags = Section(L"Tags", 2, true);
    tags.kind = 5;
    vm.sidebar_sections.push_back(tags);
    D2D1_RECT_F rect{};
    ASSERT_TRUE(renderer_.SidebarEntryRect(vm, 1280, 800, 3, 1, &rect));
    ExpectRect(rect, {8, 134, 216, 166}, "second place");
    ASSERT_TRUE(renderer_.SidebarEntryRect(vm, 1280, 800, 5, 0, &rect));
    EXPECT_FALSE(renderer_.SidebarEntryRect(vm, 1280, 800, 7, 0, &rect)) << "no such section";
    EXPECT_FALSE(renderer_.SidebarEntryRect(vm, 1280, 800, 3, 2, &rect)) << "no such row";
    EXPECT_FALSE(renderer_.SidebarEntryRect(vm, 1280, 800, 3, -1, &rect));
    EXPECT_FALSE(renderer_.SidebarEntryRect(vm, 1280, 800, 3, 0, nullptr));
    ASSERT_TRUE(renderer_.SidebarRowRect(vm, 1280, 800, 1, 1, &rect));
    EXPECT_FLOAT_EQ(rect.bottom - rect.top, 26.0f);
    EXPECT_FALSE(renderer_.SidebarRowRect(vm, 1280, 800, 0, 0, &rect)) << "not a tag row";
}

TEST(TrayCardTransformTest, LiftAndScaleByDepth) {
    const D2D1_RECT_F card{18, 634, 206, 704};
    const struct {
        float depth;
        float hover;
        float lift;
        float scale;
        float shade;
    } cases[] = {
        {0.0f, 0.0f, 0.0f, 1.0f, 0.0f},   {1.0f, 0.0f, 9.0f, 0.94f, 1.0f},  {2.0f, 0.0f, 17.0f, 0.88f, 1.8f},
        {3.0f, 0.0f, 17.0f, 0.88f, 1.8f}, {7.0f, 0.0f, 17.0f, 0.88f, 1.8f}, {1.5f, 0.0f, 13.0f, 0.91f, 1.4f},
        {1.0f, 1.0f, 13.0f, 0.95f, 1.0f}, {0.0f, 1.0f, 0.0f, 1.0f, 0.0f},   {1.0f, 4.0f, 13.0f, 0.95f, 1.0f},
    };
    for (const auto& c : cases) {
        TrayCardView view;
        view.depth = c.depth;
        const TrayCardTransform t = TrayCardTransformFor(card, view, c.hover, 1.0f);
        // The bottom centre stays put under the scaling and then moves down by the lift.
        const float bx = 112.0f;
        const float by = 704.0f;
        EXPECT_NEAR(bx * t.matrix._11 + by * t.matrix._21 + t.matrix._31, bx, 1e-3f) << c.depth;
        EXPECT_NEAR(bx * t.matrix._12 + by * t.matrix._22 + t.matrix._32, by + c.lift, 1e-3f) << c.depth;
        EXPECT_NEAR(t.matrix._11, c.scale, 1e-5f) << c.depth;
        EXPECT_NEAR(t.matrix._22, c.scale, 1e-5f) << c.depth;
        EXPECT_NEAR(t.shade, c.shade, 1e-5f) << c.depth;
    }
}

TEST(TrayCardTransformTest, AppearFlyTiltAndOpacity) {
    const D2D1_RECT_F card{18, 634, 206, 704};
    TrayCardView arriving;
    arriving.appear = 0.0f;
    TrayCardTransform t = TrayCardTransformFor(card, arriving, 0.0f, 2.0f);
    EXPECT_NEAR(t.matrix._11, 1.05f, 1e-5f);
    EXPECT_NEAR(112 * t.matrix._12 + 704 * t.matrix._22 + t.matrix._32, 704 - 68.0f, 1e-3f) << "34 DIP above";
    EXPECT_NEAR(t.opacity, 0.15f, 1e-5f);

    TrayCardView flying;
    flying.fly = 0.5f;
    flying.dx = 3.0f;
    flying.highlight = 1.0f;
    t = TrayCardTransformFor(card, flying, 0.0f, 2.0f);
    EXPECT_NEAR(t.matrix._31, 188 * 0.5f + 6.0f, 1e-3f);
    EXPECT_NEAR(t.matrix._32, -4.0f, 1e-3f) << "a highlighted card rises 2 DIP";

    TrayCardView deep;
    deep.depth = 2.5f;
    deep.opacity = 0.8f;
    EXPECT_NEAR(TrayCardTransformFor(card, deep, 0.0f, 1.0f).opacity, 0.8f * 0.5f, 1e-5f);
    deep.opacity = 3.0f;
    deep.depth = 1.0f;
    EXPECT_NEAR(TrayCardTransformFor(card, deep, 0.0f, 1.0f).opacity, 1.0f, 1e-5f);

    // A card turned a quarter is hit above its resting rectangle, where its width now stands.
    TrayCardView turned;
    turned.tilt = 90.0f;
    EXPECT_EQ(HitTestTrayCard(card, turned, 0.0f, 1.0f, 112, 600), TrayCardPart::kCard);
    EXPECT_EQ(HitTestTrayCard(card, TrayCardView{}, 0.0f, 1.0f, 112, 600), TrayCardPart::kNone);
    TrayCardView flat;
    flat.scale = 0.0f;
    EXPECT_EQ(HitTestTrayCard(card, flat, 0.0f, 1.0f, 112, 700), TrayCardPart::kNone) << "no inverse";
}

// The tray of two items in one group, icon size 48 (cards 50 + 20 DIP tall), in a sidebar reaching
// x 360: the block runs from y 596 to 760 and the card from (18, 634) to (342, 704).
class TrayBlockTest : public SidebarHitTest {
protected:
    void SetUp() override { renderer_.SetSidebarWidth(360); }

    static WindowViewModel TwoCards() {
        WindowViewModel vm;
        TrayView& tray = vm.tray;
        tray.item_count = 2;
        tray.group_count = 1;
        tray.card_count = 2;
        TrayCardView front;
        front.group = 0;
        front.item = 0;
        front.path = L"C:\\a.txt";
        TrayCardView back = front;
        back.item = 1;
        back.depth = 1.0f;
        back.path = L"C:\\b.txt";
        tray.cards = {front, back};
        return vm;
    }
};

TEST_F(TrayBlockTest, BlockAndCardPlaces) {
    const WindowViewModel vm = TwoCards();
    std::vector<SidebarElement> elements;
    vm.LayoutSidebar(renderer_.SidebarRect(1280, 800), 1.0f, elements);
    D2D1_RECT_F block{};
    for (const SidebarElement& element : elements) {
        if (element.kind == static_cast<uint32_t>(SidebarElementKind::kTray)) block = element.rect;
    }
    ExpectRect(block, {8, 596, 352, 760}, "block");
    ExpectRect(TrayCardArea(block, vm.tray, 1.0f), {8, 596, 352, 760}, "area without the lower rows");
    ExpectRect(LayoutTrayCard(block, 48, 1.0f), {18, 634, 342, 704}, "card");
    ExpectRect(LayoutTrayCard(block, 100, 1.0f), {18, 634, 342, 720}, "the largest card");
    ExpectRect(LayoutTrayCard(block, 10, 1.0f), {18, 634, 342, 694}, "the smallest card");
}

TEST_F(TrayBlockTest, FrontCardRemoveCircleModeChipAndBody) {
    WindowViewModel vm = TwoCards();
    // The remove circle: radius 11 DIP about (325, 651).
    const HitResult remove = At(vm, 325, 651);
    EXPECT_EQ(remove.element, ElementId::TrayCardRemove);
    EXPECT_EQ(remove.index, 0);
    EXPECT_EQ(remove.sub_index, 0);
    EXPECT_EQ(At(vm, 335, 651).element, ElementId::TrayCardRemove) << "10 DIP out";
    EXPECT_EQ(At(vm, 337, 651).element, ElementId::TrayCard) << "12 DIP out";
    EXPECT_EQ(At(vm, 333, 659).element, ElementId::TrayCard) << "the corner of its square";

    // The mode chip: x 291 to 337, y 675 to 699.
    const HitResult mode = At(vm, 300, 688);
    EXPECT_EQ(mode.element, ElementId::TrayCardMode);
    EXPECT_EQ(mode.index, 0);
    EXPECT_EQ(mode.sub_index, 0);
    EXPECT_EQ(At(vm, 300, 674).element, ElementId::TrayCard);

    const HitResult body = At(vm, 100, 660);
    EXPECT_EQ(body.element, ElementId::TrayCard);
    EXPECT_EQ(body.index, 0);

    // A card without a tray group (a dragged-in stand-in) is a card over its chip too.
    vm.tray.cards[0].group = -1;
    EXPECT_EQ(At(vm, 300, 688).element, ElementId::TrayCard);
}

TEST_F(TrayBlockTest, TheSecondCardTakesNoClicks) {
    WindowViewModel vm = TwoCards();
    // The front card ends at 704; the second card, 9 DIP lower, reaches 713 below it.
    EXPECT_EQ(At(vm, 180, 708).element, ElementId::None);
    // Without the front card the second one is not hit either: it is deeper than half a step.
    vm.tray.cards[0].leaving = true;
    EXPECT_EQ(At(vm, 180, 660).element, ElementId::None);
    vm.tray.cards[1].depth = 0.4f;
    EXPECT_EQ(At(vm, 180, 660).element, ElementId::TrayCard);
    EXPECT_EQ(At(vm, 180, 660).index, 1);
}

TEST_F(TrayBlockTest, PagerCompareAndTheBlockButtons) {
    WindowViewModel vm = TwoCards();
    // The pager row: y 730 to 752; previous from x 14, the 30 DIP counter, next.
    EXPECT_EQ(At(vm, 20, 740).element, ElementId::TrayPrevious);
    EXPECT_EQ(At(vm, 80, 740).element, ElementId::TrayNext);
    EXPECT_EQ(At(vm, 100, 740).element, ElementId::None);
    vm.tray.compare_available = true;
    const HitResult compare = At(vm, 220, 740);
    EXPECT_EQ(compare.element, ElementId::TrayCompare);
    EXPECT_EQ(compare.index, 0);
    // The transfer and clear buttons sit over the block.
    const HitResult transfer = At(vm, 300, 610);
    EXPECT_EQ(transfer.element, ElementId::TrayTransfer);
    EXPECT_EQ(transfer.index, 0);
    EXPECT_EQ(At(vm, 300, 740).element, ElementId::TrayClear);

    TrayFooter one = TrayFooterLayout(D2D1_RECT_F{8, 596, 352, 760}, 1.0f, 1, 30, false);
    EXPECT_FALSE(one.pager);
    EXPECT_TRUE(IsZero(one.previous));
    EXPECT_TRUE(IsZero(one.compare));
    ExpectRect(one.row, {18, 730, 342, 752}, "row");
    ExpectRect(one.total, {18, 730, 266, 752}, "total");
    const TrayFooter two = TrayFooterLayout(D2D1_RECT_F{8, 596, 352, 760}, 1.0f, 2, 24, true);
    ExpectRect(two.previous, {14, 730, 36, 752}, "previous");
    ExpectRect(two.pagerText, {36, 730, 64, 752}, "pager text");
    ExpectRect(two.next, {64, 730, 86, 752}, "next");
    ExpectRect(two.compare, {188, 730, 264, 752}, "compare");
    // The total starts 4 DIP after Next and stops 4 DIP before Compare.
    ExpectRect(two.total, {90, 730, 184, 752}, "total between the pager and Compare");
    const TrayFooter narrow = TrayFooterLayout(D2D1_RECT_F{0, 0, 200, 100}, 1.0f, 3, 40, true);
    EXPECT_FLOAT_EQ(narrow.total.left, narrow.total.right) << "no room left: an empty total, never inverted";
}

TEST_F(TrayBlockTest, DestinationsAndMissingItems) {
    WindowViewModel vm = TwoCards();
    vm.tray.destinations = {TrayDestinationView{L"D:\\Out", L"Out", false}, TrayDestinationView{L"E:\\In", L"In", true}};
    vm.tray.missing_count = 1;
    // 58 DIP more: the block now starts at 538; the destination buttons end 8 DIP above its bottom,
    // the missing-items buttons 8 DIP above the destination row.
    const D2D1_RECT_F block{8, 538, 352, 760};
    EXPECT_FLOAT_EQ(TrayDestinationRowHeight(vm.tray, 1.0f), 30.0f);
    EXPECT_FLOAT_EQ(TrayMissingRowHeight(vm.tray, 1.0f), 28.0f);
    ExpectRect(TrayDestinationRect(block, vm.tray, 1.0f, 0), {18, 728, 177, 752}, "first destination");
    ExpectRect(TrayDestinationRect(block, vm.tray, 1.0f, 1), {183, 728, 342, 752}, "second destination");
    EXPECT_TRUE(IsZero(TrayDestinationRect(block, vm.tray, 1.0f, 2)));
    ExpectRect(TrayMissingButtonRect(block, vm.tray, 1.0f, 1), {290, 700, 342, 722}, "remove missing");
    ExpectRect(TrayMissingButtonRect(block, vm.tray, 1.0f, 0), {234, 700, 286, 722}, "search everywhere");
    ExpectRect(TrayCardArea(block, vm.tray, 1.0f), {8, 538, 352, 702}, "area");

    const HitResult destination = At(vm, 200, 740);
    EXPECT_EQ(destination.element, ElementId::TrayDestination);
    EXPECT_EQ(destination.index, 1);
    EXPECT_EQ(destination.text, L"E:\\In");
    const HitResult missing = At(vm, 250, 710);
    EXPECT_EQ(missing.element, ElementId::TrayMissingAction);
    EXPECT_EQ(missing.index, 0);
    EXPECT_EQ(At(vm, 300, 710).index, 1);

    // Without an item neither row is laid out.
    TrayView empty;
    empty.destinations = vm.tray.destinations;
    empty.missing_count = 1;
    EXPECT_FLOAT_EQ(TrayDestinationRowHeight(empty, 1.0f), 0.0f);
    EXPECT_FLOAT_EQ(TrayMissingRowHeight(empty, 1.0f), 0.0f);
    EXPECT_TRUE(IsZero(TrayMissingButtonRect(block, empty, 1.0f, 0)));
}

TEST_F(TrayBlockTest, TheTwoFileComparison) {
    WindowViewModel vm = TwoCards();
    vm.tray.compare_available = true;
    vm.tray.compare_open = true;
    // 6 DIP taller: the block from 590, the panel from 628, its rows of 18 DIP from 632; the cell
    // across both columns of row 4 is the compare button.
    const TrayCompareLayout panel = LayoutTrayCompare(D2D1_RECT_F{8, 590, 352, 760}, 48, 1.0f);
    ExpectRect(panel.panel, {18, 628, 342, 726}, "panel");
    EXPECT_FLOAT_EQ(panel.row_height, 18.0f);
    // The columns share the 260 DIP from the label column to 6 DIP before the right edge.
    EXPECT_FLOAT_EQ(panel.column_width, 130.0f);
    ExpectRect(TrayCompareCellRect(panel, 1.0f, 4, 2), {76, 704, 336, 722}, "row 4 across");
    ExpectRect(TrayCompareCellRect(panel, 1.0f, 0, -1), {28, 632, 76, 650}, "a label");
    ExpectRect(TrayCompareCellRect(panel, 1.0f, 1, 0), {76, 650, 202, 668}, "first column");
    ExpectRect(TrayCompareCellRect(panel, 1.0f, 1, 1), {206, 650, 332, 668}, "second column");

    const HitResult start = At(vm, 200, 713);
    EXPECT_EQ(start.element, ElementId::TrayCompare);
    EXPECT_EQ(start.index, 1);
    vm.tray.compare.content_state = 3;
    vm.tray.compare.text_verdict = 1;
    EXPECT_EQ(At(vm, 200, 713).index, 2);
    vm.tray.compare.text_verdict = 0;
    EXPECT_EQ(At(vm, 200, 713).element, ElementId::None) << "different, not both text";
    vm.tray.compare.content_state = 2;
    EXPECT_EQ(At(vm, 200, 713).element, ElementId::None) << "identical";
    // While comparing the cards are not hit, and there is one page.
    EXPECT_EQ(At(vm, 100, 660).element, ElementId::None);
    EXPECT_EQ(At(vm, 20, 740).element, ElementId::None);
}

TEST(TrayCounterTextTest, FrontPlaceAndCount) {
    TrayView tray;
    EXPECT_EQ(TrayCounterText(tray), L"");
    tray.item_count = 3;
    EXPECT_EQ(TrayCounterText(tray), L"1 / 3");
    tray.front_index = 4;
    EXPECT_EQ(TrayCounterText(tray), L"2 / 3");
    tray.front_index = -1;
    EXPECT_EQ(TrayCounterText(tray), L"3 / 3");
}

TEST_F(TrayBlockTest, TheWindowHitTestReachesTheTray) {
    const WindowViewModel vm = TwoCards();
    EXPECT_EQ(HitTestWindow(renderer_, vm, D2D1_RECT_F{0, 0, 1280, 800}, 325, 651).element, ElementId::TrayCardRemove);
}

}  // namespace
}  // namespace quorl::ui

// The sidebar's layout, tray block and scroll range at scale 1 in a 1280 x 800 window, whose
// sidebar spans (0, 52) to (224, 768).

#include "ui/renderer/main_renderer.h"
#include "ui/view_model/window_view_model.h"

#include <gtest/gtest.h>

#include "tests/ui/renderer/renderer_geometry_fixture.h"
#include "tests/support/frame_colours.h"

namespace quorl::ui {
namespace {

// Checks where the sidebar puts its headers, rows, tags and tray, how far it scrolls, and how it
// folds into the narrow rail. The layout tests build a view model from Section and Places, run
// LayoutSidebar through Laid and pick single elements out with Find. The fixture tests ask the
// renderer for the matching geometry and drive its collapse progress from 0 (full, 224 px) to 1
// (rail, 48 px) by handing in the time. The expected numbers hang together: a changed row height
// or margin moves whatever lies below it.
constexpr D2D1_RECT_F kSidebar{0, 52, 224, 768};

// The flags decide which kind of element the layout makes of the rows: compact ones come out as
// kTagRow, large ones as kDriveRow, the others as kRow. With no rows the section has just its
// title.
SidebarSection Section(const wchar_t* title, size_t rows, bool compact = false, bool large = false) {
    SidebarSection section;
    section.title = title;
    for (size_t i = 0; i < rows; ++i) {
        SidebarEntry item;
        item.label = L"row " + std::to_wstring(i);
        item.compact = compact;
        item.large = large;
        section.entries.push_back(item);
    }
    return section;
}

// Quick access with three rows, an untitled drive and twenty tags.
WindowViewModel Places() {
    WindowViewModel vm;
    vm.sidebar_sections.push_back(Section(L"Quick access", 3));
    vm.sidebar_sections.push_back(Section(L"", 1, false, true));
    vm.sidebar_sections.push_back(Section(L"Tags", 20, true));
    return vm;
}

std::vector<SidebarElement> Laid(const WindowViewModel& vm, const D2D1_RECT_F& rect) {
    std::vector<SidebarElement> out;
    vm.LayoutSidebar(rect, 1.0f, out);
    return out;
}

// Returns the first match, or null, so tests assert the result before reading through it. The
// pointer leads into `elements` and is good only while that vector lives unchanged. An index of -1
// means "none": a header has row -1, the tray has -1 for both.
const SidebarElement* Find(const std::vector<SidebarElement>& elements, SidebarElementKind kind, int32_t section,
                           int32_t row) {
    for (const SidebarElement& element : elements) {
        if (element.kind == static_cast<uint32_t>(kind) && element.section == section && element.row == row) return &element;
    }
    return nullptr;
}

// The later cases start from `cards`, so their distance from 164 is the share of what they add: 6
// for an open comparison, 58 for the strips, 16 for the larger icons. A hidden tray takes no
// height even though it still holds a card.
TEST(TrayBlockHeightTest, Heights) {
    struct Row {
        const char* name;
        TrayView tray;
        float expected;
    };
    TrayView empty;
    TrayView cards;
    cards.group_count = 1;
    TrayView comparing = cards;
    comparing.compare_open = true;
    TrayView withStrips = cards;
    withStrips.item_count = 2;
    withStrips.destinations.push_back(TrayDestinationView{L"D:\\Out", L"Out", false});
    withStrips.missing_count = 1;
    TrayView bigIcons = cards;
    bigIcons.icon_size = 64;
    TrayView hidden = cards;
    hidden.hidden = true;
    const Row rows[] = {
        {"no cards", empty, 112},       {"cards", cards, 164},        {"comparison", comparing, 170},
        {"strips", withStrips, 222},    {"large icons", bigIcons, 180}, {"hidden", hidden, 0},
    };
    // The second scale shows that no part of the sum stays at a fixed pixel size: 222 at scale 1
    // must become 444 at scale 2.
    for (const Row& row : rows) {
        WindowViewModel vm;
        vm.tray = row.tray;
        EXPECT_FLOAT_EQ(vm.TrayBlockHeight(1.0f), row.expected) << row.name;
        EXPECT_FLOAT_EQ(vm.TrayBlockHeight(2.0f), 2 * row.expected) << row.name;
    }
}

TEST(SidebarLayoutTest, RailUpTo60DipFullFrom61) {
    const WindowViewModel vm = Places();
    EXPECT_EQ(Laid(vm, D2D1_RECT_F{0, 52, 60, 768}).front().kind, static_cast<uint32_t>(SidebarElementKind::kSectionIcon));
    EXPECT_EQ(Laid(vm, D2D1_RECT_F{0, 52, 61, 768}).front().kind, static_cast<uint32_t>(SidebarElementKind::kSectionHeader));
}

TEST(SidebarLayoutTest, ExpandedSectionsAndRows) {
    WindowViewModel vm = Places();
    std::vector<SidebarElement> out;
    std::vector<SidebarSectionExtent> extents;
    vm.LayoutSidebar(kSidebar, 1.0f, out, &extents);

    // The header starts 8 px below the sidebar's top and is 36 px high. After a 4 px gap the 32 px
    // rows follow every 34 px, at 100, 134 and 168; the last ends at 200, and 16 px more lead to
    // the next section at 216.
    const SidebarElement* header = Find(out, SidebarElementKind::kSectionHeader, 0, -1);
    ASSERT_TRUE(header);
    ExpectRect(header->rect, {8, 60, 216, 96}, "first header");
    const SidebarElement* row = Find(out, SidebarElementKind::kRow, 0, 1);
    ASSERT_TRUE(row);
    ExpectRect(row->rect, {8, 134, 216, 166}, "second row");
    EXPECT_EQ(row->ordinal, 1);
    // A section without a title gets no header, so its 48 px drive row starts right at the
    // section's top. It ends at 264; with the 16 px gap, the Tags header spans 280 to 316.
    const SidebarElement* drive = Find(out, SidebarElementKind::kDriveRow, 1, 0);
    ASSERT_TRUE(drive);
    ExpectRect(drive->rect, {8, 216, 216, 264}, "drive row");
    // Tags from 320 every 28 px; the twelfth would cross the top of the tray area (640) and the
    // thirteenth starts below it.
    EXPECT_TRUE(Find(out, SidebarElementKind::kTagRow, 2, 10));
    EXPECT_FALSE(Find(out, SidebarElementKind::kTagRow, 2, 11));
    // An empty tray block is 112 px high and keeps 8 px to the bottom: 768 - 8 - 112 = 648.
    // Another 8 px above it give the 640 at which the rows must end.
    const SidebarElement* tray = Find(out, SidebarElementKind::kTray, -1, -1);
    ASSERT_TRUE(tray);
    ExpectRect(tray->rect, {8, 648, 216, 760}, "tray");
    ASSERT_EQ(extents.size(), 3u);
    // A section's extent includes the gap after it, so the first one's bottom is the second one's
    // top. The last is cut at the tray area, although twenty tags would run on to 880.
    EXPECT_FLOAT_EQ(extents[0].top, 60.0f);
    EXPECT_FLOAT_EQ(extents[0].bottom, 216.0f);
    EXPECT_FLOAT_EQ(extents[2].bottom, 640.0f);

    // Scrolling moves headers and rows but not the tray; rows above the top are left out.
    vm.sidebar_scroll = 100;
    // At 100 px the header lies at -40 to -4 and the first row at 0 to 32, both above the top edge
    // at 52. The second row spans 34 to 66: it is partly visible, so it is kept with its unclipped
    // rectangle.
    const std::vector<SidebarElement> scrolled = Laid(vm, kSidebar);
    EXPECT_FALSE(Find(scrolled, SidebarElementKind::kSectionHeader, 0, -1));
    EXPECT_FALSE(Find(scrolled, SidebarElementKind::kRow, 0, 0));
    ASSERT_TRUE(Find(scrolled, SidebarElementKind::kRow, 0, 1));
    EXPECT_FLOAT_EQ(Find(scrolled, SidebarElementKind::kRow, 0, 1)->rect.top, 34.0f);
    ExpectRect(Find(scrolled, SidebarElementKind::kTray, -1, -1)->rect, {8, 648, 216, 760}, "tray stays");
}

TEST(SidebarLayoutTest, EmptySectionWithAnAddActionShowsItsHeader) {
    WindowViewModel vm;
    vm.sidebar_sections.push_back(Section(L"Tags", 0));
    vm.sidebar_sections.push_back(Section(L"Hidden", 2));
    vm.sidebar_sections[1].hidden = true;
    // With neither rows nor an action a section shows nothing, title or not. The hidden flag
    // outranks both title and rows.
    EXPECT_FALSE(Find(Laid(vm, kSidebar), SidebarElementKind::kSectionHeader, 0, -1));
    vm.sidebar_sections[0].action_kind = 1;
    EXPECT_TRUE(Find(Laid(vm, kSidebar), SidebarElementKind::kSectionHeader, 0, -1));
    EXPECT_FALSE(Find(Laid(vm, kSidebar), SidebarElementKind::kSectionHeader, 1, -1));
}

TEST(SidebarLayoutTest, RailTurnsTheLastTagIntoACount) {
    const std::vector<SidebarElement> out = Laid(Places(), D2D1_RECT_F{0, 52, 48, 768});
    const SidebarElement* icon = Find(out, SidebarElementKind::kSectionIcon, 0, -1);
    ASSERT_TRUE(icon);
    ExpectRect(icon->rect, {4, 52, 44, 90}, "section icon");
    // Thirteen 32 px tags fit above the 44 px tray reserve; the last of them becomes "+8" for itself
    // and the seven below it.
    const SidebarElement* marker = Find(out, SidebarElementKind::kOverflow, 2, 12);
    ASSERT_TRUE(marker);
    EXPECT_EQ(marker->value, 8);
    EXPECT_FALSE(Find(out, SidebarElementKind::kTagRow, 2, 12));
    ExpectRect(Find(out, SidebarElementKind::kTray, -1, -1)->rect, {4, 724, 44, 764}, "rail tray");

    // Ordinary rows that do not fit are left out without a marker; a first tag that does not fit
    // gets a marker of its own.
    WindowViewModel crowded;
    // Seventeen rows nearly fill the space from 52 to 724 and leave less than the 32 px a tag
    // needs. The marker then replaces no laid-out tag, so its row and ordinal are -1 and it counts
    // all four.
    crowded.sidebar_sections.push_back(Section(L"", 17));
    crowded.sidebar_sections.push_back(Section(L"", 4, true));
    const std::vector<SidebarElement> rail = Laid(crowded, D2D1_RECT_F{0, 52, 48, 768});
    EXPECT_TRUE(Find(rail, SidebarElementKind::kRow, 0, 16));
    const SidebarElement* own = Find(rail, SidebarElementKind::kOverflow, 1, -1);
    ASSERT_TRUE(own);
    EXPECT_EQ(own->value, 4);
    EXPECT_EQ(own->ordinal, -1);
}

TEST(SidebarLayoutTest, DraggedTagFollowsThePointerWithinItsSection) {
    WindowViewModel vm = Places();
    vm.sidebar_drag_section = 2;
    vm.sidebar_drag_position = 1;
    vm.sidebar_drag_offset = 200;
    const std::vector<SidebarElement> out = Laid(vm, kSidebar);
    const SidebarElement* ghost = Find(out, SidebarElementKind::kTagRow, 2, 1);
    ASSERT_TRUE(ghost);
    EXPECT_EQ(ghost, &out[out.size() - 2]);  // after every row, before the tray
    // The ghost is 26 px high, so its middle is at 305, which is the 15 px above 320. The drag
    // asks for a place higher than that, and the clamp decides.
    ExpectRect(ghost->rect, {8, 292, 216, 318}, "ghost clamped to 15 px above the first tag");
    EXPECT_EQ(ghost->ordinal, 15);  // after the 4 rows above and the 11 other tags laid out
    // The other tags do not close up: the third stays at 320 + 2 x 28 while the second is dragged.
    EXPECT_FLOAT_EQ(Find(out, SidebarElementKind::kTagRow, 2, 2)->rect.top, 376.0f);
}

TEST_F(RendererGeometryTest, SidebarScrollRangeAndTray) {
    WindowViewModel vm = Places();
    float viewport = 0;
    // Content 850 px in a 588 px viewport above the tray area.
    EXPECT_FLOAT_EQ(renderer_.SidebarScrollRange(vm, 1280, 800, &viewport), 262.0f);
    EXPECT_FLOAT_EQ(viewport, 588.0f);
    // A scroll position may be larger than the content allows, for instance after rows have gone;
    // the offset used for drawing is cut to the range.
    vm.sidebar_scroll = 1000;
    EXPECT_FLOAT_EQ(SidebarScrollStateOf(vm, kSidebar, 1.0f).offset, 262.0f);
    D2D1_RECT_F track{};
    D2D1_RECT_F thumb{};
    float maxOffset = 0;
    EXPECT_TRUE(renderer_.SidebarScrollbar(vm, 1280, 800, track, thumb, maxOffset));
    // The track is 10 px wide, ends 2 px before the sidebar's right edge and is as high as the
    // viewport, so it stops where the tray area begins.
    ExpectRect(track, {212, 52, 222, 640}, "track");
    EXPECT_FLOAT_EQ(maxOffset, 262.0f);
    ExpectRect(renderer_.TrayPanelRect(vm, 1280, 800), {8, 648, 216, 760}, "tray panel");

    // The rail never scrolls.
    renderer_.SetSidebarCollapsed(true, false);
    EXPECT_FLOAT_EQ(renderer_.collapseProgress, 1.0f);
    EXPECT_FLOAT_EQ(renderer_.SidebarScrollRange(vm, 1280, 800), 0.0f);
    vm.tray.hidden = true;
    EXPECT_TRUE(IsZero(renderer_.TrayPanelRect(vm, 1280, 800)));
}

TEST_F(RendererGeometryTest, CollapseAnimationEasesOut) {
    // The animation's fields are set by hand to start at time 0, which makes the times passed
    // below the elapsed milliseconds.
    renderer_.collapseStartMs = 0;
    renderer_.sidebarCollapsed = true;
    renderer_.collapseAnimating = true;
    renderer_.collapseFrom = 0;
    renderer_.AdvanceSidebarCollapse(100);
    // The run lasts 200 ms and eases out cubically: halfway, 1 - (1 - 0.5)^3 = 0.875, which makes
    // the sidebar 224 - 176 x 0.875 = 70 px wide.
    EXPECT_FLOAT_EQ(renderer_.collapseProgress, 0.875f);
    EXPECT_NEAR(renderer_.SidebarWidth(1280), 224 + (48 - 224) * 0.875f, 0.01f);
    renderer_.AdvanceSidebarCollapse(200);
    EXPECT_FLOAT_EQ(renderer_.collapseProgress, 1.0f);
    EXPECT_FALSE(renderer_.collapseAnimating);
    // Expanding again without animation jumps to 0 and closes nothing else.
    renderer_.SetSidebarCollapsed(false, false);
    EXPECT_FLOAT_EQ(renderer_.collapseProgress, 0.0f);
    renderer_.sidebarPeekOpen = true;
    renderer_.SetSidebarCollapsed(true, false);
    EXPECT_FALSE(renderer_.sidebarPeekOpen);
}

// The tests answer for the system's animation setting.
using quorl::test::AnimationsOn;
using quorl::test::AnimationsOff;

TEST_F(RendererGeometryTest, ReversedToggleStartsFromTheCurrentProgress) {
    renderer_.animationsQuery = &AnimationsOn;
    renderer_.SetSidebarCollapsed(true, true);
    ASSERT_TRUE(renderer_.collapseAnimating);
    EXPECT_FLOAT_EQ(renderer_.collapseFrom, 0.0f);
    // SetSidebarCollapsed stamps the start time itself, so the test advances relative to that
    // stamp.
    renderer_.AdvanceSidebarCollapse(renderer_.collapseStartMs + 100);
    ASSERT_FLOAT_EQ(renderer_.collapseProgress, 0.875f);

    // Expanding again 100 ms in: the way back begins where the rail has got to, not at the rail.
    renderer_.SetSidebarCollapsed(false, true);
    EXPECT_TRUE(renderer_.collapseAnimating);
    EXPECT_FLOAT_EQ(renderer_.collapseFrom, 0.875f);
    EXPECT_FLOAT_EQ(renderer_.collapseProgress, 0.875f);
    renderer_.AdvanceSidebarCollapse(renderer_.collapseStartMs + 100);
    // The second run has its own start and leads from 0.875 to 0. Halfway, 0.125 of the distance
    // is left: 0.109375, or a width of 204.75 px. Starting from 1 instead would make the sidebar
    // jump at the reversal.
    EXPECT_FLOAT_EQ(renderer_.collapseProgress, 0.875f * (1.0f - 0.875f));
    EXPECT_NEAR(renderer_.SidebarWidth(1280), 224 + (48 - 224) * 0.109375f, 0.01f);
    renderer_.AdvanceSidebarCollapse(renderer_.collapseStartMs + 200);
    EXPECT_FLOAT_EQ(renderer_.collapseProgress, 0.0f);
    EXPECT_FALSE(renderer_.collapseAnimating);
    EXPECT_FLOAT_EQ(renderer_.SidebarWidth(1280), 224.0f);
}

TEST_F(RendererGeometryTest, CollapseJumpsWhenTheSystemAnimatesNothing) {
    renderer_.animationsQuery = &AnimationsOff;
    // The caller asks for an animation, but the system's setting has the last word and the end
    // state is reached within the call.
    renderer_.SetSidebarCollapsed(true, true);
    EXPECT_FALSE(renderer_.collapseAnimating);
    EXPECT_FLOAT_EQ(renderer_.collapseProgress, 1.0f);
    EXPECT_FLOAT_EQ(renderer_.SidebarWidth(1280), 48.0f);
    // Asking for the state it is already in changes nothing.
    renderer_.animationsQuery = &AnimationsOn;
    renderer_.SetSidebarCollapsed(true, true);
    EXPECT_FALSE(renderer_.collapseAnimating);
}

TEST_F(RendererGeometryTest, ScrollOffsetStaysWithinItsLimits) {
    struct Row {
        float asked;
        float offset;
    };
    // Content 850 px in a 588 px viewport: offsets run from 0 to 262.
    const Row rows[] = {{-40, 0}, {0, 0}, {100.5f, 100.5f}, {262, 262}, {263, 262}, {1e9f, 262}};
    WindowViewModel vm = Places();
    for (const Row& row : rows) {
        vm.sidebar_scroll = row.asked;
        const SidebarScrollState state = SidebarScrollStateOf(vm, kSidebar, 1.0f);
        EXPECT_FLOAT_EQ(state.offset, row.offset) << row.asked;
        EXPECT_TRUE(state.enabled);
    }
    // Content that fits has nothing to scroll, whatever was asked.
    WindowViewModel small;
    small.sidebar_sections.push_back(Section(L"Quick access", 3));
    small.sidebar_scroll = 50;
    EXPECT_FLOAT_EQ(SidebarScrollStateOf(small, kSidebar, 1.0f).offset, 0.0f);
    EXPECT_FLOAT_EQ(renderer_.SidebarScrollRange(small, 1280, 800), 0.0f);
    D2D1_RECT_F track{};
    D2D1_RECT_F thumb{};
    // Starting from -1 shows that the call writes the 0 even when it reports no scrollbar.
    float maxOffset = -1;
    EXPECT_FALSE(renderer_.SidebarScrollbar(small, 1280, 800, track, thumb, maxOffset));
    EXPECT_FLOAT_EQ(maxOffset, 0.0f);

    // Scrolled to its end, the thumb's bottom meets the track's.
    vm.sidebar_scroll = 262;
    ASSERT_TRUE(renderer_.SidebarScrollbar(vm, 1280, 800, track, thumb, maxOffset));
    EXPECT_GT(thumb.bottom - thumb.top, 0.0f);
    EXPECT_NEAR(thumb.bottom, track.bottom, 0.01f);
    vm.sidebar_scroll = 0;
    ASSERT_TRUE(renderer_.SidebarScrollbar(vm, 1280, 800, track, thumb, maxOffset));
    EXPECT_NEAR(thumb.top, track.top, 0.01f);
}

}  // namespace
}  // namespace quorl::ui

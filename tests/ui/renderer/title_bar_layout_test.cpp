// The title bar's tab strip, sidebar toggle and identity badge at scale 1.

#include "ui/renderer/main_renderer.h"
#include "ui/renderer/title_bar_queries.h"
#include "ui/view_model/window_view_model.h"

#include <gtest/gtest.h>

#include "tests/ui/renderer/renderer_geometry_fixture.h"

namespace quorl::ui {
namespace {

// Builds view models with a given number of tabs and compares the renderer's title bar geometry
// with worked-out pixel positions. LayoutTitleBar computes the strip from the view model, the
// width and a little state kept in the renderer: the scroll, the last active tab and a frozen tab
// width. A kFrame pass stores the scroll and active tab, while the default pass, used for hit
// tests, leaves them alone; several tests therefore draw a frame first to set a known start. An
// active index past the count gives a strip with no active tab.
WindowViewModel WithTabs(size_t count, size_t active) {
    WindowViewModel vm;
    for (size_t i = 0; i < count; ++i) {
        TabStripEntry entry;
        entry.title = L"Tab " + std::to_wstring(i);
        entry.is_active = i == active;
        vm.tabs.push_back(entry);
    }
    return vm;
}

// Each tab advances by the same stride, and offsets[i] adds what breaks the even spacing, such as
// an 8 px group label with its 4 px gap. The index must lie within offsets.
float TabLeft(const TitleBarLayout& layout, size_t i) {
    return layout.strip_left + static_cast<float>(i) * layout.stride + layout.offsets[i];
}

// The strip's room is 1280 - 228 on the left - 235 on the right - 36 for the new-tab button and
// its gap = 781 px. One tab could take 777 px but stops at 240, and the new-tab button follows
// after a 4 px gap.
TEST_F(RendererGeometryTest, OneActiveTab) {
    const TitleBarLayout layout = renderer_.LayoutTitleBar(WithTabs(1, 0), 1280);
    EXPECT_FLOAT_EQ(TabLeft(layout, 0), 228.0f);
    EXPECT_FLOAT_EQ(layout.tab_top, 4.0f);
    EXPECT_FLOAT_EQ(TabLeft(layout, 0) + layout.active_width, 468.0f);
    EXPECT_FLOAT_EQ(layout.tab_top + layout.tab_height, 44.0f);
    EXPECT_EQ(layout.active_index, 0);
    EXPECT_FALSE(layout.compressed);
    EXPECT_FALSE(layout.overflow);
    EXPECT_FLOAT_EQ(layout.new_tab_x, 472.0f);
}

// 781 / 5 - 4 = 152.2 px per tab, and the gap makes the stride 156.2. That is above 120, so the
// active tab gets no extra width.
TEST_F(RendererGeometryTest, FiveTabsShareTheStrip) {
    const TitleBarLayout layout = renderer_.LayoutTitleBar(WithTabs(5, 2), 1280);
    EXPECT_NEAR(layout.tab_width, 152.2f, 0.001f);
    EXPECT_NEAR(layout.active_width, 152.2f, 0.001f);
    EXPECT_NEAR(TabLeft(layout, 4), 228.0f + 4 * 156.2f, 0.01f);
}

// An even share below 72 px compresses the strip: the active tab takes 120 px and the others
// divide the rest. If their share then falls below 40 px, they stay at 40 and the strip overflows:
// 40 tabs would get (781 - 124) / 39 - 4 = 12.8 px. Pinned tabs have widths of their own, so a
// strip with nothing else reports zero for both widths.
TEST_F(RendererGeometryTest, TabStripEdgeCases) {
    struct Row {
        const char* name;
        WindowViewModel vm;
        float width;
        float tabWidth;
        float activeWidth;
        bool compressed;
        bool overflow;
    };
    // Index 9 matches neither of the two tabs, so no tab is active.
    WindowViewModel pinnedOnly = WithTabs(2, 9);
    for (TabStripEntry& entry : pinnedOnly.tabs) entry.pinned = true;
    Row rows[] = {
        {"no tabs", WindowViewModel{}, 1280, 0, 0, false, false},
        {"pinned only", pinnedOnly, 1280, 0, 0, false, false},
        // 12 tabs in 781 px: 781 / 12 - 4 = 61 < 72, the active tab keeps 120.
        {"compressed", WithTabs(12, 3), 1280, (781.0f - 120 - 4) / 11 - 4, 120, true, false},
        {"overflow", WithTabs(40, 3), 1280, 40, 120, true, true},
        // Below 900 DIP the rail leaves 393 - 235 - 52 - 36 = 70 px: one active tab shows 120.
        {"narrow single", WithTabs(1, 0), 393, 72, 120, true, false},
    };
    for (Row& row : rows) {
        const TitleBarLayout layout = renderer_.LayoutTitleBar(row.vm, row.width);
        EXPECT_NEAR(layout.tab_width, row.tabWidth, 0.01f) << row.name;
        EXPECT_NEAR(layout.active_width, row.activeWidth, 0.01f) << row.name;
        EXPECT_EQ(layout.compressed, row.compressed) << row.name;
        EXPECT_EQ(layout.overflow, row.overflow) << row.name;
    }
    const TitleBarLayout pinned = renderer_.LayoutTitleBar(pinnedOnly, 1280);
    // tab_width is zero here, so the distance between two tabs is what reveals a pinned tab's
    // width: 112 px with names, 36 px without.
    EXPECT_FLOAT_EQ(TabLeft(pinned, 1) - TabLeft(pinned, 0), 112.0f + 4.0f);
    pinnedOnly.show_pinned_tab_names = false;
    const TitleBarLayout iconsOnly = renderer_.LayoutTitleBar(pinnedOnly, 1280);
    EXPECT_FLOAT_EQ(TabLeft(iconsOnly, 1) - TabLeft(iconsOnly, 0), 36.0f + 4.0f);
    EXPECT_FLOAT_EQ(iconsOnly.new_tab_x, 228.0f + 2 * 40.0f);
}

// Tabs 1 and 2 stand next to each other in the same group and share one label, placed where tab 1
// would have started. The tab then moves right by the label's 8 px and a 4 px gap.
TEST_F(RendererGeometryTest, GroupLabelsTakeRoomBeforeTheirRun) {
    WindowViewModel vm = WithTabs(3, 0);
    vm.tab_groups.push_back(TabGroupEntry{});  // no name: an 8 DIP label
    // group_index is a position in vm.tab_groups, so the group has to be there before a layout
    // uses it.
    vm.tabs[1].group_index = 0;
    vm.tabs[2].group_index = 0;
    const TitleBarLayout layout = renderer_.LayoutTitleBar(vm, 1280);
    ASSERT_EQ(layout.group_labels.size(), 1u);
    EXPECT_FLOAT_EQ(layout.group_labels[0].width, 8.0f);
    EXPECT_FLOAT_EQ(layout.group_labels[0].x, 228.0f + layout.stride);
    EXPECT_FLOAT_EQ(TabLeft(layout, 1), layout.group_labels[0].x + 12.0f);

    // A collapsed group keeps only its label.
    vm.tabs[1].group_collapsed = true;
    vm.tabs[2].group_collapsed = true;
    // The sum is the 240 px active tab, a gap, the label and another gap. The two collapsed tabs
    // add nothing, so the new-tab button follows the label directly.
    const TitleBarLayout collapsed = renderer_.LayoutTitleBar(vm, 1280);
    EXPECT_FLOAT_EQ(collapsed.new_tab_x, 228.0f + 240 + 4 + 8 + 4);
}

TEST_F(RendererGeometryTest, AHitTestLeavesTheStripStateAlone) {
    WindowViewModel vm = WithTabs(40, 0);
    // This frame records tab 0 as the last active one, the starting point the later checks rely
    // on.
    renderer_.LayoutTitleBar(vm, 1280, TitleBarPass::kFrame);
    EXPECT_EQ(renderer_.lastActiveTab, 0);
    EXPECT_FLOAT_EQ(renderer_.tabStripScroll, 0.0f);

    // Another tab far right becomes active: the hit test sees it brought into view ...
    vm.tabs[0].is_active = false;
    vm.tabs[30].is_active = true;
    // Had this pass recorded tab 30 as already seen, the next frame would find no change of the
    // active tab and no reason to scroll.
    const TitleBarLayout tested = renderer_.LayoutTitleBar(vm, 1280);
    EXPECT_GT(tested.scroll, 0.0f);
    // ... but stores nothing: the frame that draws it still scrolls it into view.
    EXPECT_EQ(renderer_.lastActiveTab, 0);
    EXPECT_FLOAT_EQ(renderer_.tabStripScroll, 0.0f);
    const TitleBarLayout drawn = renderer_.LayoutTitleBar(vm, 1280, TitleBarPass::kFrame);
    EXPECT_FLOAT_EQ(drawn.scroll, tested.scroll);
    EXPECT_EQ(renderer_.lastActiveTab, 30);
    EXPECT_FLOAT_EQ(renderer_.tabStripScroll, drawn.scroll);

    // A manual scroll survives later layouts of either kind while the active tab stays.
    renderer_.ScrollTabStrip(vm, 1280, -1);
    const float manual = renderer_.tabStripScroll;
    EXPECT_LT(manual, drawn.scroll);
    EXPECT_FLOAT_EQ(renderer_.LayoutTitleBar(vm, 1280).scroll, manual);
    EXPECT_FLOAT_EQ(renderer_.LayoutTitleBar(vm, 1280, TitleBarPass::kFrame).scroll, manual);
}

// The result tells whether the wheel moved the strip; it is false when all tabs fit, when the
// pointer is outside the strip, and with vertical tabs.
TEST_F(RendererGeometryTest, WheelScrollsOnlyAnOverflowingStrip) {
    WindowViewModel few = WithTabs(3, 0);
    EXPECT_FALSE(renderer_.ScrollTabStripByWheel(few, 1280, 300, 20, -1));
    WindowViewModel many = WithTabs(40, 0);
    EXPECT_FALSE(renderer_.ScrollTabStripByWheel(many, 1280, 300, 48, -1));  // below the title bar
    EXPECT_FALSE(renderer_.ScrollTabStripByWheel(many, 1280, 10, 20, -1));   // over the sidebar
    EXPECT_TRUE(renderer_.ScrollTabStripByWheel(many, 1280, 300, 20, -1));
    // One notch moves two strides of 40 + 4 px. The sign is opposite to ScrollTabStrip: a wheel
    // delta of -1 moves towards later tabs, while -1 there moves back to earlier ones.
    EXPECT_FLOAT_EQ(renderer_.tabStripScroll, 2 * 44.0f);
    renderer_.SetVerticalTabs(true);
    EXPECT_FALSE(renderer_.ScrollTabStripByWheel(many, 1280, 300, 20, -1));
}

// With 12 tabs the inactive width is (781 - 124) / 11 - 4 = 55.7 px. Eleven tabs would get 61.7 px
// each, so an unchanged width shows the freeze at work.
TEST_F(RendererGeometryTest, FreezeHoldsWidthsWhileTabsClose) {
    WindowViewModel vm = WithTabs(12, 0);
    renderer_.FreezeTabWidths(vm, 1280);
    const float frozen = renderer_.frozenTabWidth;
    EXPECT_GT(frozen, 0.0f);
    vm.tabs.pop_back();
    EXPECT_FLOAT_EQ(renderer_.LayoutTitleBar(vm, 1280).tab_width, frozen);
    // A new tab ends the freeze's effect.
    vm.tabs.push_back(TabStripEntry{});
    // The first addition merely restores 12 tabs, whose natural width equals the frozen one. It
    // takes a thirteenth tab, at 50.75 px, to tell the two apart.
    vm.tabs.push_back(TabStripEntry{});
    EXPECT_NE(renderer_.LayoutTitleBar(vm, 1280).tab_width, frozen);
    // The freeze is still held although it no longer had an effect, so the first call reports that
    // it released one and the second that there was none.
    EXPECT_TRUE(renderer_.UnfreezeTabWidths());
    EXPECT_FALSE(renderer_.UnfreezeTabWidths());
}

// 40 tabs need 124 + 39 x 44 = 1840 px, while 252 to 985 leaves 733. At scroll 0 the strip starts
// right at the visible part's left edge.
TEST_F(RendererGeometryTest, OverflowPlacesArrowsAroundTheVisibleStrip) {
    const TitleBarLayout layout = renderer_.LayoutTitleBar(WithTabs(40, 0), 1280);
    ASSERT_TRUE(layout.overflow);
    EXPECT_FLOAT_EQ(layout.arrow_width, 24.0f);
    // The left arrow takes 228..252; the right arrow and the new-tab button end at 1280 - 235 = 1045.
    EXPECT_FLOAT_EQ(layout.visible_left, 252.0f);
    EXPECT_FLOAT_EQ(layout.visible_right, 1045.0f - 32 - 4 - 24);
    EXPECT_FLOAT_EQ(layout.new_tab_x, 1045.0f - 32);
    EXPECT_FLOAT_EQ(layout.strip_left, 252.0f);
    EXPECT_GT(layout.largest_scroll, 0.0f);
}

// An index counts all tabs in the view model, including collapsed ones, which have no rectangle.
// On refusal the function returns false and leaves the caller's rectangle as it was.
TEST_F(RendererGeometryTest, TabStripTabRectAnswersFromTheStoredStrip) {
    WindowViewModel vm = WithTabs(3, 0);
    vm.tabs[2].group_collapsed = true;
    D2D1_RECT_F rect{};
    ASSERT_TRUE(TabStripTabRect(renderer_, vm, 1280, 0, &rect));
    ExpectRect(rect, {228, 4, 468, 44}, "the active tab");
    ASSERT_TRUE(TabStripTabRect(renderer_, vm, 1280, 1, &rect));
    ExpectRect(rect, {472, 4, 712, 44}, "the next tab");

    const D2D1_RECT_F untouched{1, 2, 3, 4};
    struct Refused {
        const char* name;
        int32_t index;
        bool withOut;
    } refused[] = {{"negative", -1, true}, {"past the end", 3, true}, {"collapsed group", 2, true}, {"no out", 0, false}};
    for (const Refused& row : refused) {
        // Reset for each row, so that a write in one case cannot show up as a failure in the next.
        rect = untouched;
        EXPECT_FALSE(TabStripTabRect(renderer_, vm, 1280, row.index, row.withOut ? &rect : nullptr)) << row.name;
        ExpectRect(rect, {1, 2, 3, 4}, row.name);
    }

    // A reorder slide is the drawing's, not the rectangle's.
    vm.tabs[1].slide_offset = 0.5f;
    ASSERT_TRUE(TabStripTabRect(renderer_, vm, 1280, 1, &rect));
    EXPECT_FLOAT_EQ(rect.left, 472.0f);

    // In an overflowing strip it sees what a frame would scroll to, and leaves the strip as it was.
    WindowViewModel many = WithTabs(40, 0);
    renderer_.LayoutTitleBar(many, 1280, TitleBarPass::kFrame);
    many.tabs[0].is_active = false;
    many.tabs[30].is_active = true;
    ASSERT_TRUE(TabStripTabRect(renderer_, many, 1280, 30, &rect));
    // The tab has to lie between the two arrows: the left one ends at 252 and the right one starts
    // at 1045 - 32 - 4 - 24 = 985.
    EXPECT_GT(rect.left, 252.0f);
    EXPECT_LT(rect.right, 985.0f);
    EXPECT_FLOAT_EQ(rect.right - rect.left, 120.0f);
    EXPECT_EQ(renderer_.lastActiveTab, 0);
    EXPECT_FLOAT_EQ(renderer_.tabStripScroll, 0.0f);
}

// After tab 5 is closed, the former tab 6 has index 5. With the widths held it lands on exactly
// the same rectangle, so repeated clicks at one spot close one tab after another.
TEST_F(RendererGeometryTest, AFreezeKeepsTheNextCloseButtonUnderThePointer) {
    // Compressed: 12 tabs of (781 - 124) / 11 - 4 px, the active one 120 px.
    WindowViewModel vm = WithTabs(12, 0);
    D2D1_RECT_F closed{};
    // Taken before the freeze, so the comparison also shows that freezing itself moves nothing.
    ASSERT_TRUE(TabStripTabRect(renderer_, vm, 1280, 5, &closed));
    renderer_.FreezeTabWidths(vm, 1280);
    vm.tabs.erase(vm.tabs.begin() + 5);
    D2D1_RECT_F next{};
    ASSERT_TRUE(TabStripTabRect(renderer_, vm, 1280, 5, &next));
    ExpectRect(next, {closed.left, closed.top, closed.right, closed.bottom}, "frozen");

    // Without the freeze the remaining tabs would have grown into the room.
    EXPECT_TRUE(renderer_.UnfreezeTabWidths());
    ASSERT_TRUE(TabStripTabRect(renderer_, vm, 1280, 5, &next));
    // The width would go from 55.7 to 61.7 px, well past the half pixel of tolerance.
    EXPECT_GT(next.right - next.left, closed.right - closed.left + 0.5f);
}

// Three caption buttons of 46 px fill the right end, 1280 - 138 = 1142. The theme and settings
// buttons are 36 px wide, 1 px apart, and end 2 px before the caption gap at 1128.
TEST_F(RendererGeometryTest, TitleBarButtonsAtTheRightEnd) {
    const TitleBarButtons buttons = renderer_.LayoutTitleBarButtons(1280);
    struct Row {
        const char* name;
        D2D1_RECT_F actual;
        ExpectedRect expected;
    } rows[] = {
        {"minimize", buttons.minimize, {1142, 0, 1188, 48}},
        {"maximize", buttons.maximize, {1188, 0, 1234, 48}},
        {"close", buttons.close, {1234, 0, 1280, 48}},
        {"theme", buttons.theme, {1090, 8, 1126, 40}},
        {"settings", buttons.settings, {1053, 8, 1089, 40}},
    };
    for (const Row& row : rows) ExpectRect(row.actual, row.expected, row.name);
    EXPECT_FLOAT_EQ(buttons.caption_gap_left, 1128.0f);

    renderer_.SetDpiScale(1.5f);
    // 1920 px at 1.5 is again 1280 DIP, so each edge is the earlier one times 1.5, and fractions
    // are kept: 1053 x 1.5 = 1579.5.
    const TitleBarButtons scaled = renderer_.LayoutTitleBarButtons(1920);
    ExpectRect(scaled.minimize, {1920 - 207, 0, 1920 - 138, 72}, "minimize at 150 %");
    ExpectRect(scaled.settings, {1579.5f, 12, 1633.5f, 60}, "settings at 150 %");
}

// The toggle is a 32 px square that moves to the left edge when the sidebar is collapsed and is
// absent below 900 DIP. The badge depends on the same state: collapsed, it is a dot at the
// toggle's corner; expanded, it belongs to the icon.
TEST_F(RendererGeometryTest, SidebarToggleAndIdentityBadge) {
    ExpectRect(renderer_.SidebarToggleRect(1280), {184, 8, 216, 40}, "expanded");
    EXPECT_TRUE(IsZero(renderer_.SidebarToggleRect(899)));
    renderer_.sidebarCollapsed = true;
    ExpectRect(renderer_.SidebarToggleRect(1280), {8, 8, 40, 40}, "collapsed");

    WindowViewModel vm;
    vm.has_window_identity = true;
    vm.window_name = L"Work";
    EXPECT_TRUE(IsZero(renderer_.LayoutIdentityBadge(vm, 1280).rect)) << "no compositor";
    // This compositor gets no text formats, which is enough for a layout but leaves the window
    // name without a measured width.
    Compositor compositor;
    renderer_.compositor = &compositor;
    const IdentityBadgeLayout onToggle = renderer_.LayoutIdentityBadge(vm, 1280);
    EXPECT_TRUE(onToggle.dot_only);
    EXPECT_FLOAT_EQ(onToggle.dot_x, 37.0f);
    EXPECT_FLOAT_EQ(onToggle.dot_y, 37.0f);
    // The rectangle reaches 7 px from the dot's centre on each side, 37 - 7 = 30 to 37 + 7 = 44,
    // and so extends past the toggle's edge at 40.
    ExpectRect(onToggle.rect, {30, 30, 44, 44}, "dot on the toggle");

    renderer_.sidebarCollapsed = false;
    // Without text measurement the pill holds only its 28 DIP of padding, below the 40 DIP minimum.
    const IdentityBadgeLayout onIcon = renderer_.LayoutIdentityBadge(vm, 1280);
    EXPECT_TRUE(onIcon.dot_only);
    // Here the rectangle is the whole 32 px icon rather than the dot's surroundings, with the dot
    // 6 px inside its lower right corner.
    ExpectRect(onIcon.rect, {8, 8, 40, 40}, "dot on the icon");
    EXPECT_FLOAT_EQ(onIcon.dot_x, 34.0f);
    EXPECT_FLOAT_EQ(onIcon.dot_y, 34.0f);
    // The compositor is local to this test while the renderer belongs to the fixture and lives
    // longer, so the pointer is cleared before it would dangle.
    renderer_.compositor = nullptr;
}

}  // namespace
}  // namespace quorl::ui

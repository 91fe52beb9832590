// The whole-window hit test without a drawing device: the title bar with its tabs and caption
// buttons, the toolbar, the tip card, the recent-changes popup, the status bar and the dispatch into
// the panes.

#include "ui/view_model/hit_test/window_hit_test.h"

#include <dwrite.h>
#include <wrl/client.h>

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "tests/ui/renderer/renderer_geometry_fixture.h"
#include "ui/view_model/address_bar_layout.h"
#include "ui/graphics/compositor.h"
#include "ui/renderer/frame_overlays.h"
#include "ui/renderer/main_renderer.h"
#include "ui/view_model/settings_layout.h"
#include "ui/view_model/window_view_model.h"

namespace quorl::ui {
namespace {

// Points in client pixels go through HitTestWindow, and the answer is compared with the element
// expected there, sometimes with its index and pane. Some points are literals worked out from the
// sizes of the window's parts; others come from the layout functions of the renderer, which keeps
// them on the control when it moves. State has two homes: the view model carries tabs, hover,
// drags, popups and panes, while scale, group mode, vertical tabs and band heights are set on the
// fixture's renderer and stay in force for the later checks of the same test. A layout therefore
// has to be taken after the renderer setting it depends on. Several tests press one point before
// and after a single change to show which state decides.
D2D1_RECT_F Client(float width, float height) { return D2D1_RECT_F{0.0f, 0.0f, width, height}; }

// Tabs are titled from "Tab 0" upwards, and the one at position active is marked; an active at or
// beyond count would leave no tab active.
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

class WindowHitTest : public RendererGeometryTest {
protected:
    // Drops index, sub-index and pane. Tests that need those call HitTestWindow themselves.
    ElementId At(const WindowViewModel& vm, float width, float height, float x, float y) {
        return HitTestWindow(renderer_, vm, Client(width, height), x, y).element;
    }
};

// The three caption buttons are 46 DIP wide each, counted from the right edge: close starts at
// 1000 - 46 = 954 and the group at 1000 - 3 * 46 = 862. The pairs of neighbouring x values pin
// such edges; a left edge belongs to its button and a right edge does not, so 999.5 is close and
// 1000 is nothing.
TEST_F(WindowHitTest, CaptionRowByXAloneAtWidth1000) {
    const struct {
        float scale;
        float x;
        ElementId expected;
    } cases[] = {
        {1.0f, 990, ElementId::CloseWindow},      {1.0f, 954, ElementId::CloseWindow},
        {1.0f, 953, ElementId::MaximizeRestore},  {1.0f, 950, ElementId::MaximizeRestore},
        {1.0f, 870, ElementId::Minimize},         {1.0f, 862, ElementId::Minimize},
        {1.0f, 861, ElementId::None},             {1.0f, 850, ElementId::None},
        {1.0f, 846, ElementId::None},             {1.0f, 845, ElementId::ThemeToggle},
        {1.0f, 820, ElementId::ThemeToggle},      {1.0f, 810, ElementId::ThemeToggle},
        {1.0f, 809, ElementId::None},             {1.0f, 780, ElementId::SettingsButton},
        {1.0f, 773, ElementId::SettingsButton},   {1.0f, 772, ElementId::None},
        {1.0f, 600, ElementId::None},             {1.0f, 1000, ElementId::None},
        {1.0f, 999.5f, ElementId::CloseWindow},   {2.0f, 1910, ElementId::CloseWindow},
        {2.0f, 1900, ElementId::MaximizeRestore}, {2.0f, 1700, ElementId::None},
        {2.0f, 1640, ElementId::ThemeToggle},     {2.0f, 1560, ElementId::SettingsButton},
    };
    const WindowViewModel vm;
    for (const auto& c : cases) {
        // The x values in the table are pixels already, while width, height and y are multiplied
        // here. At scale 2 the window is 2000 wide and close starts at 2000 - 92 = 1908, so 1910
        // closes and 1900 maximizes.
        renderer_.SetDpiScale(c.scale);
        const float width = 1000.0f * c.scale;
        EXPECT_EQ(At(vm, width, 700.0f * c.scale, c.x, 20.0f * c.scale), c.expected)
            << "x " << c.x << " at scale " << c.scale;
    }
}

TEST_F(WindowHitTest, OutsideTheClientEverythingIsNone) {
    const WindowViewModel vm = WithTabs(1, 0);
    // A miss is the empty result, with -1 in all three numbers.
    const HitResult outside = HitTestWindow(renderer_, vm, Client(1000, 700), -1, 20);
    EXPECT_EQ(outside.element, ElementId::None);
    EXPECT_EQ(outside.index, -1);
    EXPECT_EQ(outside.sub_index, -1);
    EXPECT_EQ(outside.pane, -1);
    // The bottom edge is exclusive: in a window 700 high, y 700 is already outside.
    EXPECT_EQ(At(vm, 1000, 700, 500, 700), ElementId::None);
    EXPECT_EQ(At(vm, 1000, 700, 500, -0.5f), ElementId::None);
}

TEST_F(WindowHitTest, SidebarToggleAndNewTabInTheTitleBand) {
    const WindowViewModel vm;
    // The sidebar is 224 wide: the toggle ends 8 DIP before its edge, the new-tab button stands where
    // the strip starts when there are no tabs.
    EXPECT_EQ(At(vm, 1000, 700, 200, 20), ElementId::SidebarToggle);
    // The strip starts at 228, 4 DIP right of the sidebar, so 240 lies on the button and 261 is
    // past its end.
    EXPECT_EQ(At(vm, 1000, 700, 240, 20), ElementId::NewTab);
    EXPECT_EQ(At(vm, 1000, 700, 261, 20), ElementId::None);
}

// Eight tabs in a 1251 pixel window are 90 DIP wide each, 94 apart, from x 228.
TEST_F(WindowHitTest, ANarrowTabShowsItsCloseButtonOnlyWhileHovered) {
    WindowViewModel vm = WithTabs(8, 0);
    const TitleBarLayout layout = renderer_.LayoutTitleBar(vm, 1251);
    // The x values below hold only for this width and pitch, so a different layout ends the test
    // here instead of failing each point.
    ASSERT_FLOAT_EQ(layout.tab_width, 90.0f);
    ASSERT_FALSE(layout.compressed);
    const float left2 = 228.0f + 2 * 94.0f;

    // Tab 2 runs from 228 + 2 * 94 = 416 to 506, so this point is x 496. That is within the last
    // 26 DIP, which start at 480 and become the close button on hover.
    EXPECT_EQ(At(vm, 1251, 700, left2 + 80, 20), ElementId::Tab) << "not hovered";
    const HitResult plain = HitTestWindow(renderer_, vm, Client(1251, 700), left2 + 10, 20);
    EXPECT_EQ(plain.element, ElementId::Tab);
    EXPECT_EQ(plain.index, 2);

    // Hover is read from the model as an element and an index, and both have to name the tab: the
    // right element with index 3 leaves tab 2 without its button.
    vm.hover_element = static_cast<int32_t>(ElementId::Tab);
    vm.hover_index = 3;
    EXPECT_EQ(At(vm, 1251, 700, left2 + 80, 20), ElementId::Tab) << "another tab hovered";
    vm.hover_index = 2;
    EXPECT_EQ(At(vm, 1251, 700, left2 + 80, 20), ElementId::TabClose);
    EXPECT_EQ(At(vm, 1251, 700, left2 + 64, 20), ElementId::TabClose) << "the last 26 DIP";
    EXPECT_EQ(At(vm, 1251, 700, left2 + 63, 20), ElementId::Tab);
    // Hovering the close button has to count as hovering its tab. Otherwise the button would
    // vanish as soon as the pointer reached it, and no press could land on it.
    vm.hover_element = static_cast<int32_t>(ElementId::TabClose);
    EXPECT_EQ(At(vm, 1251, 700, left2 + 80, 20), ElementId::TabClose) << "its close button hovered";

    // The active tab of the same width shows its close button without hover.
    vm.hover_element = 0;
    // With no hover left, the active state alone shows the button. Tab 0 runs from 228 to 318, so
    // its last 26 DIP start at 292, which is 228 + 64.
    vm.hover_index = -1;
    EXPECT_EQ(At(vm, 1251, 700, 228 + 64, 20), ElementId::TabClose);
    EXPECT_EQ(At(vm, 1251, 700, 228 + 63, 20), ElementId::Tab);
    // Above and below the strip is the caption.
    EXPECT_EQ(At(vm, 1251, 700, 228 + 10, 2), ElementId::None);
    // The strip covers y 4 to 44 with the lower edge excluded, so 2 and 44 both miss it.
    EXPECT_EQ(At(vm, 1251, 700, 228 + 10, 44), ElementId::None);
}

TEST_F(WindowHitTest, APinnedTabNeverCloses) {
    WindowViewModel vm = WithTabs(2, 1);
    vm.tabs[0].pinned = true;
    // Even the hover state that would show a close button is set, so pinning has to win over it.
    vm.hover_element = static_cast<int32_t>(ElementId::TabClose);
    vm.hover_index = 0;
    // The pinned tab is 112 DIP wide from x 228.
    for (const float x : {230.0f, 330.0f, 339.0f}) {
        // The tab ends at 340. On an ordinary hovered tab the last 26 DIP, from 314, would close
        // it, and both 330 and 339 lie there.
        const HitResult hit = HitTestWindow(renderer_, vm, Client(1251, 700), x, 20);
        EXPECT_EQ(hit.element, ElementId::Tab) << x;
        EXPECT_EQ(hit.index, 0) << x;
    }
}

TEST_F(WindowHitTest, ASlidingTabIsHitWhereItIsDrawn) {
    WindowViewModel vm = WithTabs(8, 0);
    // Half a slot to the right: from 463 to 553, over the start of tab 3.
    vm.tabs[2].slide_offset = 0.5f;
    // The offset counts in slots: 0.5 * 94 = 47 moves tab 2 from 416 to 463. Tab 3 rests from 510
    // to 600, so 520 is covered by both and goes to tab 2, while 420 is left with nothing under
    // it.
    EXPECT_EQ(HitTestWindow(renderer_, vm, Client(1251, 700), 500, 20).index, 2);
    EXPECT_EQ(HitTestWindow(renderer_, vm, Client(1251, 700), 520, 20).index, 2) << "tested before tab 3";
    EXPECT_EQ(At(vm, 1251, 700, 420, 20), ElementId::None) << "where it rests it has gone";
}

TEST_F(WindowHitTest, GroupChipsAndTheOverflowArrows) {
    WindowViewModel vm = WithTabs(3, 0);
    TabGroupEntry group;
    group.name = L"";
    vm.tab_groups.push_back(group);
    vm.tabs[1].group_index = 0;
    vm.tabs[2].group_index = 0;
    D2D1_RECT_F chip{};
    ASSERT_TRUE(renderer_.TabGroupChipRect(vm, 1280, 0, &chip));
    // There is one group, so index 1 has no chip and the call reports false. The chip is fetched
    // again afterwards, so the checks below do not depend on what the failed call left in the
    // rectangle.
    EXPECT_FALSE(renderer_.TabGroupChipRect(vm, 1280, 1, &chip));
    ASSERT_TRUE(renderer_.TabGroupChipRect(vm, 1280, 0, &chip));
    EXPECT_FLOAT_EQ(chip.top, 8.0f);
    EXPECT_FLOAT_EQ(chip.bottom, 40.0f);
    EXPECT_FLOAT_EQ(chip.right - chip.left, 8.0f) << "a group without a name";
    // The chip is 8 DIP wide, so 4 is its middle.
    const HitResult hit = HitTestWindow(renderer_, vm, Client(1280, 700), chip.left + 4, 20);
    EXPECT_EQ(hit.element, ElementId::TabGroupChip);
    EXPECT_EQ(hit.index, 0);
    EXPECT_EQ(At(vm, 1280, 700, chip.left + 4, 6), ElementId::None) << "the chip is 4 DIP inside the strip";
    EXPECT_FLOAT_EQ(renderer_.TabPitch(vm, 1280), renderer_.LayoutTitleBar(vm, 1280).stride);

    const WindowViewModel many = WithTabs(40, 0);
    const TitleBarLayout layout = renderer_.LayoutTitleBar(many, 1280);
    ASSERT_TRUE(layout.overflow);
    // The arrows stand just outside the visible part of the strip. Their index is a direction, -1
    // for left and 1 for right, so here -1 does not mean that there is no index.
    const HitResult left = HitTestWindow(renderer_, many, Client(1280, 700), layout.visible_left - 2, 20);
    EXPECT_EQ(left.element, ElementId::TabScroll);
    EXPECT_EQ(left.index, -1);
    const HitResult right = HitTestWindow(renderer_, many, Client(1280, 700), layout.visible_right + 2, 20);
    EXPECT_EQ(right.element, ElementId::TabScroll);
    EXPECT_EQ(right.index, 1);
}

TEST_F(WindowHitTest, DraggedTabsAreTestedFirstAtTheDragOffset) {
    WindowViewModel vm = WithTabs(8, 0);
    // One tab is dragged, starting at tab 5. The offset acts as a place in the window and not as a
    // distance from the resting place: tab 5 rests at 228 + 5 * 94 = 698, and 300 more would put
    // it far from the point at 320. That point is also in the gap between the resting tabs 0 (228
    // to 318) and 1 (322 to 412).
    vm.tab_drag_first = 5;
    vm.tab_drag_count = 1;
    vm.tab_drag_offset = 300.0f;
    // Tab 5 is drawn at the pointer's offset over tab 0 and 1; it wins there.
    const HitResult hit = HitTestWindow(renderer_, vm, Client(1251, 700), 320, 20);
    EXPECT_EQ(hit.index, 5);
    // Where it would rest it is not hit any more.
    EXPECT_NE(HitTestWindow(renderer_, vm, Client(1251, 700), 228 + 5 * 94 + 10, 20).index, 5);
}

TEST_F(WindowHitTest, CompactTitleFormPutsTheNavigationRowInTheTitleBand) {
    // The form of the title is a renderer setting; the model's tabs stay the same throughout the
    // test.
    renderer_.SetVerticalTabs(true);
    const WindowViewModel vm = WithTabs(2, 0);
    // The back button moves up into the title band, at the sidebar's edge.
    EXPECT_EQ(At(vm, 1280, 800, 240, 20), ElementId::Back);
    // The free title space stays the caption, and the caption buttons stay where they are.
    EXPECT_EQ(At(vm, 1280, 800, 1000, 3), ElementId::None);
    EXPECT_EQ(At(vm, 1280, 800, 1270, 20), ElementId::CloseWindow);
    // The same point that gave Back now gives a tab, and Back returns to the toolbar row at y 70.
    renderer_.SetVerticalTabs(false);
    EXPECT_EQ(At(vm, 1280, 800, 240, 20), ElementId::Tab);
    EXPECT_EQ(At(vm, 1280, 800, 240, 70), ElementId::Back);
}

TEST_F(WindowHitTest, ToolbarParts) {
    WindowViewModel vm;
    // The toolbar has two rows, one around y 70 and one around y 104, and y 92 falls between them.
    EXPECT_EQ(At(vm, 1280, 800, 240, 70), ElementId::Back);
    EXPECT_EQ(At(vm, 1280, 800, 275, 70), ElementId::Forward);
    EXPECT_EQ(At(vm, 1280, 800, 1270, 66), ElementId::SearchBox);
    EXPECT_EQ(At(vm, 1280, 800, 1240, 92), ElementId::None) << "the band between the rows";
    EXPECT_EQ(At(vm, 1280, 800, 1270, 104), ElementId::ToolbarMore);
    // A point of the toolbar band over the sidebar column belongs to the sidebar.
    EXPECT_EQ(At(vm, 1280, 800, 100, 70), ElementId::SidebarBackground);

    ToolbarLayout layout;
    // The fourth argument and the width of "New" shape the layout, so the same values are passed
    // wherever this window width is laid out.
    renderer_.LayoutToolbar(layout, 1280, renderer_.NewButtonWidth(false), 0.0f);
    const D2D1_RECT_F create = layout[ToolbarLayout::kNew];
    EXPECT_EQ(At(vm, 1280, 800, create.left + 4, create.top + 4), ElementId::NewItem);
    // "New" is split: its left end creates an item and its right end opens the menu, at the same
    // height.
    EXPECT_EQ(At(vm, 1280, 800, create.right - 4, create.top + 4), ElementId::NewItemMenu);
    const D2D1_RECT_F cut = layout[ToolbarLayout::kCut];
    EXPECT_EQ(At(vm, 1280, 800, cut.left + 2, cut.top + 2), ElementId::Cut);
    const D2D1_RECT_F column = layout[ToolbarLayout::kColumnView];
    EXPECT_EQ(At(vm, 1280, 800, column.left + 2, column.top + 2), ElementId::ColumnViewToggle);
    const D2D1_RECT_F address = layout[ToolbarLayout::kAddress];
    EXPECT_EQ(At(vm, 1280, 800, address.right - 10, address.top + 10), ElementId::AddressBox);
    const D2D1_RECT_F search = layout[ToolbarLayout::kSearch];
    EXPECT_EQ(At(vm, 1280, 800, search.left + 10, search.top + 10), ElementId::SearchBox);

    // "New" alone: the whole button opens the menu.
    renderer_.newPrimaryMode = 2;
    // Laid out again with the width asked anew, so the point is on the button as it stands in this
    // mode.
    renderer_.LayoutToolbar(layout, 1280, renderer_.NewButtonWidth(false), 0.0f);
    EXPECT_EQ(At(vm, 1280, 800, layout[ToolbarLayout::kNew].left + 4, create.top + 4), ElementId::NewItemMenu);
}

TEST_F(WindowHitTest, ANarrowSearchingWindowCoversTheNavigationButtons) {
    WindowViewModel vm;
    // 500 pixels: the sidebar is the 48 DIP rail, 452 remain, fewer than 480.
    ToolbarLayout layout;
    // The narrow form asks for the width of "New" with true, where the wide windows pass false.
    renderer_.LayoutToolbar(layout, 500, renderer_.NewButtonWidth(true), 0.0f);
    const D2D1_RECT_F back = layout[ToolbarLayout::kBack];
    const float x = back.left + 4;
    const float y = back.top + 4;
    EXPECT_EQ(At(vm, 500, 700, x, y), ElementId::Back);
    vm.omnibar_search_mode = true;
    const ElementId searching = At(vm, 500, 700, x, y);
    EXPECT_NE(searching, ElementId::Back);
    // Either part of the search field may lie over the old place of Back, so both are accepted.
    EXPECT_TRUE(searching == ElementId::SearchBoxText || searching == ElementId::SearchScope) << static_cast<int>(searching);
}

TEST_F(WindowHitTest, TheSearchBoxPartsWhileASearchIsEdited) {
    WindowViewModel vm;
    vm.omnibar_search_mode = true;
    const D2D1_RECT_F box = renderer_.SearchBoxRect(1280);
    const AddressBarLayout parts = LayoutAddressBar(box, 1.0f);
    // A part that is left out has a zero rectangle, whose middle would be the window's corner in
    // the title band. The checks keep the points below from landing there.
    ASSERT_FALSE(IsZero(parts.scope));
    ASSERT_FALSE(IsZero(parts.options));
    ASSERT_FALSE(IsZero(parts.last_button));
    const auto mid = [](const D2D1_RECT_F& r) { return std::pair{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; };
    const auto at = [&](const D2D1_RECT_F& r) { return At(vm, 1280, 800, mid(r).first, mid(r).second); };
    EXPECT_EQ(at(parts.scope), ElementId::SearchScope);
    EXPECT_EQ(at(parts.mode), ElementId::SearchModeToggle);
    EXPECT_EQ(at(parts.options), ElementId::SearchOptions);
    // The place of the options button goes back to the text field, so a press there edits the
    // search instead of doing nothing.
    vm.search_options_available = false;
    EXPECT_EQ(at(parts.options), ElementId::SearchBoxText) << "left out while its menu cannot open";
    vm.search_options_available = true;
    EXPECT_EQ(at(parts.edit), ElementId::SearchBoxText);

    // The last button is drawn as Clear while there is text to clear (the EDIT's while a search is
    // edited, a search tab's own otherwise), else as Back, and it answers as it is drawn.
    const struct {
        // Two flags say whether there is text, and the editing state picks which one counts. In
        // the second case the search tab has text but the EDIT being used is empty, so the button
        // is Back.
        const char* name;
        bool editing;
        bool search_tab;
        bool edit_has_text;
        bool has_text;
        ElementId expected;
    } cases[] = {
        {"typed text being edited", true, false, true, false, ElementId::SearchClear},
        {"an empty EDIT over a search tab with text", true, false, false, true, ElementId::SearchBack},
        {"a search tab with text", false, true, false, true, ElementId::SearchClear},
        {"a search tab without text", false, true, false, false, ElementId::SearchBack},
    };
    // Every flag is written in each round, so no case inherits state from the one before.
    for (const auto& c : cases) {
        vm.omnibar_search_mode = c.editing;
        vm.omnibar_open = c.editing;
        vm.search_tab = c.search_tab;
        vm.omnibar_edit_has_text = c.edit_has_text;
        vm.omnibar_has_text = c.has_text;
        EXPECT_EQ(at(parts.last_button), c.expected) << c.name;
        // A search tab shows its search's parts without being edited.
        EXPECT_EQ(at(parts.scope), ElementId::SearchScope) << c.name;
    }
    vm.search_tab = false;

    // Outside the search mode the whole box is one element.
    vm.omnibar_search_mode = false;
    const D2D1_RECT_F idle = [&] {
        ToolbarLayout layout;
        renderer_.LayoutToolbar(layout, 1280, renderer_.NewButtonWidth(false), 0.0f);
        return layout[ToolbarLayout::kSearch];
    }();
    // This point, 6 DIP from the right end, would be near the last button during a search; now the
    // whole box answers as one.
    EXPECT_EQ(At(vm, 1280, 800, idle.right - 6, mid(idle).second), ElementId::SearchBox);

    // In a narrow window a search tab shows the plain search button: its last-button place is the
    // whole box.
    const float narrow = 479 + 48;
    // The rail takes 48, which leaves 479, one less than the 480 the toolbar needs for its wide
    // form.
    const D2D1_RECT_F small = [&] {
        ToolbarLayout layout;
        renderer_.LayoutToolbar(layout, narrow, renderer_.NewButtonWidth(true), 0.0f);
        return layout[ToolbarLayout::kSearch];
    }();
    // In the wide window these two flags made the last button Clear. Here they have to give way to
    // the plain search button.
    vm.search_tab = true;
    vm.omnibar_has_text = true;
    EXPECT_EQ(At(vm, narrow, 800, small.right - 6, mid(small).second), ElementId::SearchBox);
    vm.omnibar_search_mode = true;
    EXPECT_NE(At(vm, narrow, 800, small.right - 6, mid(small).second), ElementId::SearchBox)
        << "a search being edited covers the row with its parts";
}

TEST_F(WindowHitTest, AHostDrawnTitleAndBottomBandAreLeftToTheHost) {
    // The two heights replace the renderer's own title and status bar heights, which the window
    // hit test then leaves out.
    renderer_.ConfigurePickerLayout(56.0f, 64.0f);
    ASSERT_FLOAT_EQ(renderer_.titleBarHeight, 56.0f);
    ASSERT_FLOAT_EQ(renderer_.statusBarHeight, 64.0f);
    const WindowViewModel vm = WithTabs(1, 0);
    // Where the window's own caption buttons and tabs would be, and over the host's bottom band.
    for (const float y : {0.0f, 20.0f, 55.9f}) {
        // Usually x 990 is the close button and x 300 lies on the first tab, which starts at 228.
        EXPECT_EQ(At(vm, 1000, 700, 990, y), ElementId::None) << y;
        EXPECT_EQ(At(vm, 1000, 700, 300, y), ElementId::None) << y;
    }
    // The band starts at 700 - 64 = 636, and that first row already belongs to the host.
    EXPECT_EQ(At(vm, 1000, 700, 500, 636), ElementId::None) << "the host's bottom band";
    EXPECT_EQ(At(vm, 1000, 700, 500, 699), ElementId::None);
    // Between them the window answers as usual.
    EXPECT_NE(At(vm, 1000, 700, 500, 400), ElementId::None);
}

TEST_F(WindowHitTest, TheGroupChipAndItsClearButton) {
    renderer_.groupMode = 2;
    const WindowViewModel vm;
    ToolbarLayout layout;
    renderer_.LayoutToolbar(layout, 1280, renderer_.NewButtonWidth(false), 0.0f);
    const D2D1_RECT_F chip = layout[ToolbarLayout::kGroup];
    // The chip has to be wide enough for a point 4 from its left and one 10 from its right to fall
    // on different parts.
    ASSERT_GE(chip.right - chip.left, 60.0f);
    EXPECT_EQ(At(vm, 1280, 800, chip.left + 4, chip.top + 10), ElementId::GroupBy);
    EXPECT_EQ(At(vm, 1280, 800, chip.right - 10, chip.top + 10), ElementId::RemoveGrouping);
    // The clear button is lower than the chip: at the same x, 10 DIP down clears the grouping and
    // 2 DIP down opens the menu.
    EXPECT_EQ(At(vm, 1280, 800, chip.right - 10, chip.top + 2), ElementId::GroupBy) << "above the clear button";
    renderer_.groupMode = 0;
    // The chip is measured again for the new mode, because its right end is what the next check
    // counts from.
    renderer_.LayoutToolbar(layout, 1280, renderer_.NewButtonWidth(false), 0.0f);
    const D2D1_RECT_F plain = layout[ToolbarLayout::kGroup];
    EXPECT_EQ(At(vm, 1280, 800, plain.right - 10, plain.top + 10), ElementId::GroupBy) << "nothing to clear";
}

TEST_F(WindowHitTest, TipCardLayoutAndButtons) {
    // The card is 340 by 150. Its right edge is 1000 - 16 = 984, and its bottom is 700 less the
    // status bar's 28 and a gap of 12, which gives 660.
    const TipCardLayout tip = LayoutTipCard(Client(1000, 700), 28, 1.0f);
    ExpectRect(tip.card, {644, 510, 984, 660}, "card");
    ExpectRect(tip.close, {950, 518, 976, 544}, "close");
    ExpectRect(tip.icon, {656, 522, 680, 546}, "icon");
    ExpectRect(tip.title, {684, 522, 946, 546}, "title");
    ExpectRect(tip.body, {660, 550, 968, 606}, "body");
    // Both buttons are 30 high and end 14 above the card's bottom. The secondary one ends 8 left
    // of the primary: 852 - 8 = 844.
    ExpectRect(tip.primary, {852, 616, 968, 646}, "primary");
    ExpectRect(tip.secondary, {652, 616, 844, 646}, "secondary");

    WindowViewModel vm;
    vm.tip_visible = true;
    // The points are picked from the rectangles above. The last one, (700, 560), is in the body
    // text, which has no element of its own and answers as the card.
    EXPECT_EQ(At(vm, 1000, 700, 900, 630), ElementId::TipAction);
    EXPECT_EQ(At(vm, 1000, 700, 960, 530), ElementId::TipClose);
    EXPECT_EQ(At(vm, 1000, 700, 700, 630), ElementId::TipsOff);
    EXPECT_EQ(At(vm, 1000, 700, 700, 560), ElementId::TipCard);
    EXPECT_EQ(At(vm, 1000, 700, 700, 509), ElementId::PaneBackground) << "above the card";
    vm.tip_visible = false;
    EXPECT_EQ(At(vm, 1000, 700, 700, 560), ElementId::PaneBackground);
}

TEST_F(WindowHitTest, ATipCardNarrowerThan200DipIsNotHit) {
    WindowViewModel vm;
    vm.tip_visible = true;
    // The card keeps 16 DIP free on each side and shrinks with the window: 232 - 32 = 200, the
    // smallest width that is still hit.
    EXPECT_FLOAT_EQ(LayoutTipCard(Client(232, 700), 28, 1.0f).card.left, 16.0f);
    EXPECT_EQ(At(vm, 232, 700, 100, 560), ElementId::TipCard);
    EXPECT_EQ(LayoutTipCard(Client(231, 700), 28, 1.0f).card.right - LayoutTipCard(Client(231, 700), 28, 1.0f).card.left,
              199.0f);
    EXPECT_NE(At(vm, 231, 700, 100, 560), ElementId::TipCard);
    // At twice the scale the limit doubles too.
    renderer_.SetDpiScale(2.0f);
    // In pixels the limit is now 400 and the margins 64 together: 462 leaves 398 and misses, 464
    // leaves exactly 400 and hits.
    EXPECT_NE(At(vm, 462, 1400, 200, 1120), ElementId::TipCard);
    EXPECT_EQ(At(vm, 464, 1400, 200, 1120), ElementId::TipCard);
    // A window without width would give 0 - 32, which is held at zero, so left and right coincide.
    EXPECT_FLOAT_EQ(LayoutTipCard(Client(0, 100), 28, 1.0f).card.left, LayoutTipCard(Client(0, 100), 28, 1.0f).card.right)
        << "no negative width";
}

TEST_F(WindowHitTest, TheChangesPopupGrowsWithItsLinesUpToEight) {
    const struct {
        const wchar_t* text;
        float height;
    } cases[] = {
        {L"", 78},
        {L"one", 78},
        {L"one\ntwo", 102},
        {L"1\n2\n3\n4\n5\n6\n7", 222},
        {L"1\n2\n3\n4\n5\n6\n7\n8", 246},
        {L"1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12", 246},
    };
    // The height is 54 plus 24 for each line, with at least one and at most eight lines counted:
    // two lines give 102, seven give 222, and both eight and twelve give 246. Empty text counts as
    // one line.
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        ChangesCardView popup;
        popup.text = c.text;
        popup.anchor_x = 100;
        popup.anchor_y = 100;
        const D2D1_RECT_F rect = ChangesPopupRect(popup, Client(1000, 700), 1.0f);
        EXPECT_FLOAT_EQ(rect.bottom - rect.top, c.height) << "case " << i;
        EXPECT_FLOAT_EQ(rect.right - rect.left, 320.0f);
        // Where there is room the popup starts at the anchor's x and 10 below its y.
        EXPECT_FLOAT_EQ(rect.left, 100.0f);
        EXPECT_FLOAT_EQ(rect.top, 110.0f);
    }
    ChangesCardView popup;
    // Near the corner the popup moves back until 8 DIP stay free: right 992 and left 992 - 320 =
    // 672, bottom 692 and top 692 - 78 = 614.
    popup.anchor_x = 990;
    popup.anchor_y = 690;
    ExpectRect(ChangesPopupRect(popup, Client(1000, 700), 1.0f), {672, 614, 992, 692}, "kept inside");
    popup.anchor_x = -50;
    popup.anchor_y = -50;
    ExpectRect(ChangesPopupRect(popup, Client(1000, 700), 1.0f), {8, 8, 328, 86}, "kept inside at the top left");
    // The width shrinks to 200 - 16 = 184, but the height stays 78. It cannot fit in 50, so the
    // top margin is kept and the popup runs past the bottom.
    ExpectRect(ChangesPopupRect(popup, Client(200, 50), 1.0f), {8, 8, 192, 86}, "the lower bound wins");
    // Margins and size double, so the popup is 640 by 156 from (16, 16). The anchor is still at
    // -50.
    ExpectRect(ChangesPopupRect(popup, Client(2000, 1400), 2.0f), {16, 16, 656, 172}, "scaled");

    WindowViewModel vm;
    vm.changes_popup.visible = true;
    vm.changes_popup.anchor_x = 400;
    vm.changes_popup.anchor_y = 300;
    // The hit passes these two values on unchanged. The window has no second pane, yet the result
    // names pane 1, because the popup belongs to the row it was opened for and not to what lies
    // beneath it.
    vm.changes_popup_index = 4;
    vm.changes_popup_pane = 1;
    const HitResult hit = HitTestWindow(renderer_, vm, Client(1000, 700), 500, 350);
    EXPECT_EQ(hit.element, ElementId::ChangesPopup);
    EXPECT_EQ(hit.index, 4);
    EXPECT_EQ(hit.pane, 1);
    vm.changes_popup.visible = false;
    EXPECT_EQ(At(vm, 1000, 700, 500, 350), ElementId::PaneBackground);
}

// A compositor with only what the status bar measures with: the factory and the small format.
struct MeasuringCompositor {
    // The constructor reports no failure. If the factory or the format cannot be made, smallFormat
    // stays null, and the test has to check it before measuring.
    MeasuringCompositor() {
        Microsoft::WRL::ComPtr<IUnknown> factory;
        if (SUCCEEDED(DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, __uuidof(IDWriteFactory2), &factory))) {
            // DWriteCreateFactory returns a plain IUnknown, so the interface the compositor holds
            // has to be queried from it.
            factory.As(&compositor.dwriteFactory);
        }
        if (compositor.dwriteFactory) {
            compositor.dwriteFactory->CreateTextFormat(L"Segoe UI", nullptr, DWRITE_FONT_WEIGHT_NORMAL,
                                                      DWRITE_FONT_STYLE_NORMAL, DWRITE_FONT_STRETCH_NORMAL, 12.0f,
                                                      L"en-US", &compositor.smallFormat);
        }
    }
    Compositor compositor;
};

TEST_F(WindowHitTest, StatusBarParts) {
    const D2D1_RECT_F client = Client(1280, 800);
    WindowViewModel vm;
    // The bar is 28 high and starts at 772, so y 786 is its middle.
    EXPECT_EQ(At(vm, 1280, 800, 100, 786), ElementId::StatusBar);

    // A running search with its cancel button: the centred group is 142 wide from x 569.
    vm.status.loading = true;
    vm.status.progress_visible = true;
    // The group runs from (1280 - 142) / 2 = 569 to 711. Both points are inside it, but only 700
    // is on the button.
    EXPECT_EQ(At(vm, 1280, 800, 700, 786), ElementId::StatusCancelSearch);
    EXPECT_EQ(At(vm, 1280, 800, 600, 786), ElementId::StatusBar) << "the busy group is no operations summary";

    // An operation in the background shows its summary at the right.
    vm.status = StatusView{};
    vm.status.task_text = L"Copying 3 items";
    vm.status.task_progress = 40.0f;
    // The same x was the cancel button a moment ago. The status was reset in between, so nothing
    // of the search remains and the summary answers.
    EXPECT_EQ(At(vm, 1280, 800, 700, 786), ElementId::StatusOperations);
    EXPECT_EQ(At(vm, 1280, 800, 600, 786), ElementId::StatusBar);

    // The hint's action link needs the text measured.
    vm.status = StatusView{};
    vm.status.hint_text = L"Drag to the tray to copy or move them together";
    vm.status.hint_action = L"Add to tray \u2192";
    // Without a compositor nothing can be measured, so the link has no rectangle and its place
    // answers as the plain bar. These checks call the model directly because the compositor is an
    // argument there.
    EXPECT_EQ(vm.HitTestStatusBar(client, 1262, 786, 1.0f, 28.0f, nullptr), ElementId::StatusBar);
    MeasuringCompositor measuring;
    ASSERT_TRUE(measuring.compositor.smallFormat);
    EXPECT_EQ(vm.HitTestStatusBar(client, 1262, 786, 1.0f, 28.0f, &measuring.compositor), ElementId::StatusSideText);
    // The bar starts at 772, so 776 is still inside it; the link covers less than the bar's
    // height.
    EXPECT_EQ(vm.HitTestStatusBar(client, 1262, 776, 1.0f, 28.0f, &measuring.compositor), ElementId::StatusBar)
        << "5 DIP above the link";
    // While the cancel button stands there the link is not laid out.
    vm.status.progress_visible = true;
    // The reset left loading off, so the button is not in the centred group as before but at the
    // right end, where the link was.
    EXPECT_EQ(vm.HitTestStatusBar(client, 1262, 786, 1.0f, 28.0f, &measuring.compositor), ElementId::StatusCancelSearch);
}

TEST_F(WindowHitTest, SettingsTakeTheAreaBelowTheTitleBand) {
    WindowViewModel vm = WithTabs(1, 0);
    vm.settings_shown = true;
    // Without the settings this point is the Back button.
    EXPECT_EQ(At(vm, 1280, 800, 240, 70), ElementId::PaneBackground) << "no toolbar";
    EXPECT_EQ(At(vm, 1280, 800, 100, 400), ElementId::PaneBackground) << "no sidebar";
    EXPECT_EQ(At(vm, 1280, 800, 100, 790), ElementId::StatusBar) << "the status bar stays";
    EXPECT_EQ(At(vm, 1280, 800, 1270, 20), ElementId::CloseWindow);
    EXPECT_EQ(At(vm, 1280, 800, 240, 20), ElementId::Tab);

    // The frame draws no page yet: where the page would have its navigation and its choices, the
    // window finds empty space, which no press acts on.
    // A window tall enough for the whole general page.
    constexpr float kTall = 2400.0f;
    vm.settings_page = kSettingsPageGeneral;
    SettingsLayout layout;
    // The arguments are the renderer's own scale, band heights and painter, so the rectangles
    // match the window being pressed.
    LayoutSettingsPage(layout, vm, Client(1280, kTall), renderer_.scale, renderer_.titleBarHeight,
                       renderer_.statusBarHeight, renderer_.SettingsPainter());
    std::vector<D2D1_RECT_F> controls(layout.nav_items.begin(), layout.nav_items.end());
    controls.insert(controls.end(), layout.row_height_segments.begin(), layout.row_height_segments.end());
    controls.insert(controls.end(), layout.font_size_segments.begin(), layout.font_size_segments.end());
    int laid = 0;
    for (const D2D1_RECT_F& r : controls) {
        // Choices that are not laid out have empty rectangles, and those reaching into the status
        // bar would get its answer, so both are skipped. The negated comparisons also skip a
        // rectangle with a NaN edge.
        if (!(r.right > r.left) || !(r.bottom > r.top) || r.bottom > kTall - renderer_.statusBarHeight) continue;
        ++laid;
        EXPECT_EQ(At(vm, 1280, kTall, (r.left + r.right) / 2, (r.top + r.bottom) / 2), ElementId::PaneBackground);
    }
    // The loop skips what is not laid out, so without a minimum it could pass after pressing
    // nothing.
    EXPECT_GE(laid, 10) << "the navigation and the row height and font size choices are laid out";
}

TEST_F(WindowHitTest, PanesSplittersAndTheDetailsPane) {
    WindowViewModel vm;
    // A model without pane slots counts as one pane filling the area, and it answers as pane 0.
    const HitResult single = HitTestWindow(renderer_, vm, Client(1280, 800), 700, 400);
    EXPECT_EQ(single.element, ElementId::PaneBackground);
    EXPECT_EQ(single.pane, 0);

    const D2D1_RECT_F panes = renderer_.PanesRect(1280, 800);
    PaneSlot left;
    left.rect = D2D1_RECT_F{panes.left, panes.top, 700, panes.bottom};
    left.is_active = true;
    PaneSlot right;
    right.rect = D2D1_RECT_F{708, panes.top, panes.right, panes.bottom};
    vm.panes = {left, right};
    DividerView divider;
    // The band fills the 8 DIP between the slots, while the swap button is 32 wide and reaches 12
    // into each pane. The point at x 692 used below is therefore on the button but outside the
    // band.
    divider.band = D2D1_RECT_F{700, panes.top, 708, panes.bottom};
    divider.swap_button = D2D1_RECT_F{688, 200, 720, 232};
    vm.dividers.push_back(divider);

    const HitResult second = HitTestWindow(renderer_, vm, Client(1280, 800), 900, 400);
    EXPECT_EQ(second.element, ElementId::PaneBackground);
    EXPECT_EQ(second.pane, 1);
    EXPECT_EQ(HitTestWindow(renderer_, vm, Client(1280, 800), 600, 400).pane, 0);
    const HitResult band = HitTestWindow(renderer_, vm, Client(1280, 800), 704, 400);
    EXPECT_EQ(band.element, ElementId::PaneSplitter);
    // The index is the position in the dividers list.
    EXPECT_EQ(band.index, 0);

    // The swap button is there only while its splitter is hovered; otherwise the left pane's column
    // header lies under it.
    EXPECT_EQ(HitTestWindow(renderer_, vm, Client(1280, 800), 692, 210).element, ElementId::ColumnHeader);
    vm.hover_element = static_cast<int32_t>(ElementId::PaneSplitter);
    vm.hover_index = 0;
    const HitResult swap = HitTestWindow(renderer_, vm, Client(1280, 800), 692, 210);
    EXPECT_EQ(swap.element, ElementId::PaneSplitter);
    // The button shares the splitter's element, and the index 1000 sets it apart from the band's
    // 0.
    EXPECT_EQ(swap.index, 1000);
    // Once the pointer is on the button, the hover index is 1000 and no longer 0. The button has
    // to stay for that value too, or it would disappear under the pointer.
    vm.hover_index = 1000;
    EXPECT_EQ(HitTestWindow(renderer_, vm, Client(1280, 800), 692, 210).index, 1000);
    // The hover state is unchanged, so the drag alone takes the button away.
    vm.splitter_dragging = true;
    EXPECT_EQ(HitTestWindow(renderer_, vm, Client(1280, 800), 692, 210).element, ElementId::ColumnHeader);

    // A point of the panes area between the slots is nothing.
    vm.dividers.clear();
    // The slots end at 700 and begin again at 708, and with the divider gone nothing claims x 704.
    EXPECT_EQ(At(vm, 1280, 800, 704, 400), ElementId::None);

    // Without a selection the details pane holds no controls; left of its splitter lie the panes.
    renderer_.detailsPaneShown = true;
    WindowViewModel details;
    details.details_visible = true;
    const D2D1_RECT_F pane = renderer_.DetailsPaneRect(1280, 800);
    // A pane without width would make the two points below meaningless, as both are counted from
    // its left edge.
    ASSERT_GT(pane.right - pane.left, 0.0f);
    EXPECT_EQ(At(details, 1280, 800, pane.left + 20, 400), ElementId::None);
    EXPECT_EQ(At(details, 1280, 800, pane.left - 20, 400), ElementId::PaneBackground);
}

}  // namespace
}  // namespace quorl::ui

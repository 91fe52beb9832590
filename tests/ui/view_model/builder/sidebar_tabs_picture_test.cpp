// The Tabs section of a window's own state drawn at the top of its sidebar, as a person sees it:
// three tabs (one holding three panes, one on a settings page but not active) and the new-tab item,
// in a 1280 x 800 window with "vertical_tabs".

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "app/panes/window_ops/active_tab.h"
#include "app/window/app_state.h"
#include "tests/app/pane_test_support.h"
#include "tests/ui/chrome_canvas.h"
#include "tests/ui/painter_canvas.h"
#include "ui/view_model/builder/sidebar_tabs.h"
#include "ui/graphics/theme.h"
#include "ui/view_model/builder/window_view_model_builder.h"
#include "tests/support/frame_colours.h"

namespace quorl::ui {
namespace {

using fluent::paint_test::Ink;
using fluent::paint_test::ToRgb;

using quorl::test::kTestAccent;

using quorl::test::AnimationsOff;

// The canvas has the same size as the client area passed to the renderer below, so row rectangles
// can be used directly as pixel positions.
class SidebarTabsPictureTest : public chrome_test::ChromeCanvasTest<1280, 800> {};

// A part of a row between its label and its side text, where only its fill shows.
D2D1_RECT_F FillPatch(const D2D1_RECT_F& row) {
    // The patch begins 96 to the right of the row's edge, inside the label box measured further
    // down. It shows bare fill only while the labels are short enough to end before it.
    const float x = row.left + 96.0f;
    const float y = (row.top + row.bottom) / 2.0f;
    return D2D1_RECT_F{x, y - 3.0f, x + 6.0f, y + 3.0f};
}

TEST_F(SidebarTabsPictureTest, TheTabsComeFirstWithTheActiveOneSelectedAndTheNewTabItemLast) {
    AppState state;
    // Both renderers need this, the one in the state and the one that draws, so that the picture
    // does not depend on how far an animation has got.
    state.renderer.animationsQuery = &AnimationsOff;
    renderer_.animationsQuery = &AnimationsOff;
    test::AddLayoutTab(state, {L"C:\\Work"});
    test::AddLayoutTab(state, {L"C:\\A", L"C:\\B", L"C:\\C"});
    test::AddLayoutTab(state, {L"quorl:settings"});
    // The first tab is made active explicitly, and SyncActiveTab then brings the state in line
    // before the view model is built.
    state.tabs.SetActive(0);
    SyncActiveTab(state);
    state.settings.vertical_tabs = true;

    const WindowViewModel vm = BuildWindowViewModel(state, false);
    ASSERT_FALSE(vm.sidebar_sections.empty());
    const SidebarSection& section = vm.sidebar_sections.front();
    ASSERT_EQ(section.kind, kTabsSectionKind);
    ASSERT_EQ(section.entries.size(), 4u);
    EXPECT_EQ(section.entries[1].side_text, L"3 panes");
    EXPECT_EQ(section.entries[2].glyph, L"\uE713") << "the settings tab's gear";
    EXPECT_EQ(section.entries[3].label, L"New tab");

    // The drawing renderer takes the window's title-bar form and sidebar, as the frame does.
    renderer_.SetVerticalTabs(true);
    renderer_.SetSidebarCollapsed(false, false);
    D2D1_RECT_F rows[4]{};
    for (int32_t row = 0; row < 4; ++row) {
        ASSERT_TRUE(renderer_.SidebarEntryRect(vm, 1280, 800, kTabsSectionKind, row, &rows[row])) << row;
    }
    // Half a unit of overlap is tolerated between neighbouring rows.
    for (int32_t row = 1; row < 4; ++row) EXPECT_GE(rows[row].top, rows[row - 1].bottom - 0.5f) << "in order";
    for (size_t i = 1; i < vm.sidebar_sections.size(); ++i) {
        D2D1_RECT_F other{};
        // Sections for which no first entry can be located are skipped; the others have to start
        // below the new-tab row.
        if (renderer_.SidebarEntryRect(vm, 1280, 800, vm.sidebar_sections[i].kind, 0, &other)) {
            EXPECT_GE(other.top, rows[3].bottom) << "section " << vm.sidebar_sections[i].kind << " comes after the tabs";
        }
    }

    const Theme light = BuildTheme(false, kTestAccent);
    const D2D1_RECT_F client{0, 0, 1280, 800};
    const test::Pixels p = Paint(light, light.background, [&] { renderer_.DrawSidebar(vm, client, light); });
    // The ground colour is sampled from an inactive row and the selected one from row 0, so the
    // checks compare parts of the same picture and do not rely on fixed theme values.
    const uint32_t ground = test::Rgb(p.At(static_cast<int>(FillPatch(rows[1]).left), static_cast<int>(FillPatch(rows[1]).top)));
    const uint32_t selected =
        test::Rgb(p.At(static_cast<int>(FillPatch(rows[0]).left), static_cast<int>(FillPatch(rows[0]).top)));
    EXPECT_GT(fluent::paint_test::ChannelDistance(selected, ground), 6) << "the active tab's row is filled";
    EXPECT_EQ(Ink(p, FillPatch(rows[0]), selected, 3), 0) << "one fill across the selected row";
    EXPECT_EQ(Ink(p, FillPatch(rows[2]), ground, 3), 0) << "the other rows show the sidebar's ground";

    for (int32_t row = 0; row < 4; ++row) {
        // The box starts 30 from the left edge to leave out the glyph. The label is measured
        // against its own row's fill, or the selected row's background would count as ink.
        const D2D1_RECT_F label{rows[row].left + 30.0f, rows[row].top + 4.0f, rows[row].left + 150.0f, rows[row].bottom - 4.0f};
        const uint32_t under = row == 0 ? selected : ground;
        EXPECT_GT(Ink(p, label, under, 40), 20) << "row " << row << "'s label";
    }
    const auto side = [](const D2D1_RECT_F& row) {
        return D2D1_RECT_F{row.right - 80.0f, row.top + 4.0f, row.right - 4.0f, row.bottom - 4.0f};
    };
    EXPECT_GT(Ink(p, side(rows[1]), ground, 40), 10) << "\"3 panes\" at the right";
    EXPECT_GT(Ink(p, side(rows[3]), ground, 40), 10) << "\"Ctrl+T\" at the right";
    // The two rows are compared with each other, so the test does not demand that the right end of
    // the settings row be entirely free of ink.
    EXPECT_GT(Ink(p, side(rows[1]), ground, 40), Ink(p, side(rows[2]), ground, 40)) << "a one-pane tab has no side text";
}

}  // namespace
}  // namespace quorl::ui

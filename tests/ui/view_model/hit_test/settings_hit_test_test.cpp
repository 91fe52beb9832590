// The settings area through the window hit test, without a drawing device: each page is laid out
// as the hit test lays it out (every text at its fallback size), and the middle of each of its
// controls must give that control's element; points on no control give PaneBackground.

#include "ui/view_model/hit_test/settings_hit_test.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/ui/renderer/renderer_geometry_fixture.h"
#include "tests/ui/view_model/hit_test/settings_hit_fixture.h"
#include "ui/graphics/accent_motion.h"
#include "ui/renderer/main_renderer.h"
#include "ui/view_model/builder/settings_page_model.h"
#include "ui/view_model/own_menu_preview_layout.h"
#include "ui/view_model/settings_general_layout.h"
#include "ui/view_model/settings_layout.h"
#include "ui/view_model/hit_test/window_hit_test.h"
#include "ui/view_model/window_view_model.h"

namespace quorl::ui {
namespace {

using namespace test_settings_hit;

class SettingsHitTest : public SettingsHitFixture {};

TEST_F(SettingsHitTest, TheNavigationColumnAndItsEmptyPartBelowTheEntries) {
    const WindowViewModel vm = SettingsModel(0);
    const SettingsLayout layout = Layout(vm);
    for (int page : {0, 1, 2, 3, 4, 5}) {
        const D2D1_RECT_F& entry = layout.nav_items[static_cast<size_t>(page)];
        const HitResult hit = Hit(vm, MidX(entry), MidY(entry));
        EXPECT_EQ(hit.element, ElementId::SettingsNavItem) << page;
        EXPECT_EQ(hit.index, page) << page;
    }
    // Below the last entry from the top and above the about entry; the margins beside the entries.
    const float below = (layout.nav_items[5].bottom + layout.nav_items[3].top) / 2.0f;
    EXPECT_EQ(Hit(vm, MidX(layout.nav_items[5]), below).element, ElementId::PaneBackground);
    EXPECT_EQ(Hit(vm, 3.0f, MidY(layout.nav_items[0])).element, ElementId::PaneBackground);
    EXPECT_EQ(Hit(vm, MidX(layout.nav_items[0]), layout.nav_items[0].bottom + 3.0f).element, ElementId::PaneBackground);
    // The status bar keeps its parts; the title band its buttons.
    EXPECT_EQ(Hit(vm, 600, kWindowHeight - 5).element, ElementId::StatusBar);
    EXPECT_EQ(Hit(vm, kWindowWidth - 10, 20).element, ElementId::CloseWindow);
}

TEST_F(SettingsHitTest, APageThatNamesNoPageHitsNothingInItsContent) {
    const WindowViewModel vm = SettingsModel(9);
    const SettingsLayout layout = Layout(vm);
    for (const float y : {120.0f, 400.0f, 800.0f}) {
        EXPECT_EQ(Hit(vm, 700, y).element, ElementId::PaneBackground) << y;
    }
    const HitResult nav = Hit(vm, MidX(layout.nav_items[4]), MidY(layout.nav_items[4]));
    EXPECT_EQ(nav.element, ElementId::SettingsNavItem);
    EXPECT_EQ(nav.index, 4);
}

TEST_F(SettingsHitTest, AScrolledPageIsHitWhereItIsDrawn) {
    WindowViewModel vm = SettingsModel(0);
    const SettingsLayout still = Layout(vm);
    const D2D1_RECT_F tile = still.theme_tiles[0];
    vm.scroll_offset = 30.0f;
    const SettingsLayout scrolled = Layout(vm);
    ASSERT_FLOAT_EQ(scrolled.theme_tiles[0].top, tile.top - 30.0f);
    EXPECT_EQ(Hit(vm, MidX(tile), tile.bottom - 10.0f).element, ElementId::PaneBackground) << "where it was";
    EXPECT_EQ(Hit(vm, MidX(tile), tile.top - 10.0f).element, ElementId::SettingsThemeChoice) << "where it is";
    // The navigation column does not scroll.
    EXPECT_EQ(Hit(vm, MidX(still.nav_items[1]), MidY(still.nav_items[1])).index, 1);
}

TEST_F(SettingsHitTest, EveryControlOfTheGeneralPage) {
    WindowViewModel vm = SettingsModel(0);
    vm.integration_enabled = true;
    vm.tips_seen_any = true;
    const SettingsLayout l = LayoutWhole(vm);
    using E = ElementId;
    std::vector<Expected> cases = {
        {"light tile", l.theme_tiles[0], E::SettingsThemeChoice, 1},
        {"dark tile", l.theme_tiles[1], E::SettingsThemeChoice, 2},
        {"follow Windows tile", l.theme_tiles[2], E::SettingsThemeChoice, 0},
        {"language drop-down", l.language_controls[1], E::SettingsLanguage, 1},
        {"more options", l.section_expanders[0], E::SettingsSectionToggle, 0},
        {"open folders with Quorl", l.default_manager_switch_row, E::SettingsGeneralButton, 0},
        {"folders opened by other apps", l.external_apps_row, E::SettingsGeneralButton, 4},
        {"recycle bin", l.recycle_bin_row, E::SettingsGeneralButton, 7},
        {"try it", l.try_it_button, E::SettingsGeneralButton, 8},
        {"change location", l.default_location_buttons[0], E::SettingsNewTabLocation, 0},
        {"this PC", l.default_location_buttons[1], E::SettingsNewTabLocation, 1},
        {"choose image", l.background_image_buttons[0], E::SettingsBackgroundImage, 0},
        {"clear image", l.background_image_buttons[1], E::SettingsBackgroundImage, 1},
    };
    for (int32_t i = 0; i < 4; ++i) {
        const size_t k = static_cast<size_t>(i);
        cases.push_back({"window effect " + std::to_string(i), l.window_effect_tiles[k], E::SettingsWindowEffect, i});
        cases.push_back({"font size " + std::to_string(i), l.font_size_segments[k], E::SettingsFontSize, i});
    }
    for (int32_t i = 0; i < 3; ++i) {
        const size_t k = static_cast<size_t>(i);
        const std::string n = std::to_string(i);
        cases.push_back({"row height " + n, l.row_height_segments[k], E::SettingsRowHeight, i});
        cases.push_back({"text rendering " + n, l.text_rendering_segments[k], E::SettingsTextRendering, i});
        cases.push_back({"folders first " + n, l.folders_first_segments[k], E::SettingsFoldersFirst, i});
        cases.push_back({"tray icon " + n, l.tray_icon_segments[k], E::SettingsTrayIcon, i});
        cases.push_back({"external folders " + n, l.external_folders_segments[k], E::SettingsExternalFolders, i});
        cases.push_back({"staging icon " + n, l.staging_icon_segments[k], E::SettingsStagingIconSize, i});
        cases.push_back({"blank double click " + n, l.blank_double_click_segments[k], E::SettingsDoubleClickEmpty, i});
        cases.push_back({"change days " + n, l.change_days_segments[k], E::SettingsChangesWindow, i});
    }
    for (int32_t i = 0; i < 2; ++i) {
        const size_t k = static_cast<size_t>(i);
        cases.push_back({"startup " + std::to_string(i), l.startup_segments[k], E::SettingsStartup, i});
        cases.push_back({"new tabs " + std::to_string(i), l.new_tabs_segments[k], E::SettingsNewTabs, i});
    }
    // The page's switches have a table of their own (settings_switch_hit_test_test.cpp).
    ExpectAll(vm, cases);

    // Rows that only frame their controls, the sixth "More options" row beside its button, and the
    // section titles and cards are nothing.
    for (const D2D1_RECT_F* row : {&l.row_height_row, &l.accent_row, &l.window_effect_row, &l.section_titles[0],
                                   &l.footer_text, &l.default_manager_title}) {
        EXPECT_EQ(Hit(vm, row->left + 20.0f, row->top + 5.0f).element, ElementId::PaneBackground);
    }
    const D2D1_RECT_F& resetRow = l.more_options_switch_rows[5];
    EXPECT_EQ(Hit(vm, resetRow.left + 20.0f, MidY(resetRow)).element, ElementId::PaneBackground);
}

TEST_F(SettingsHitTest, GeneralPageControlsThatAnswerOnlyInTheirStates) {
    WindowViewModel vm = SettingsModel(0);
    const SettingsLayout l = LayoutWhole(vm);
    // Integration off: the two described rows are laid out but answer nothing; tips never seen: the
    // reset button does nothing.
    ASSERT_LT(l.external_apps_row.left, l.external_apps_row.right);
    EXPECT_EQ(Hit(vm, MidX(l.external_apps_row), MidY(l.external_apps_row)).element, ElementId::PaneBackground);
    EXPECT_EQ(Hit(vm, MidX(l.recycle_bin_row), MidY(l.recycle_bin_row)).element, ElementId::PaneBackground);
    EXPECT_EQ(Hit(vm, MidX(l.reset_tips_button), MidY(l.reset_tips_button)).element, ElementId::PaneBackground);

    // Needs attention with both buttons offered, then with neither.
    vm.integration_enabled = true;
    vm.default_manager_state = 2;
    vm.default_manager_attention = true;
    vm.default_manager_any_on = true;
    const SettingsLayout offered = Layout(vm);
    const D2D1_RECT_F repair = offered.default_manager_actions[0];
    const D2D1_RECT_F back = offered.default_manager_actions[1];
    const HitResult repairHit = Hit(vm, MidX(repair), MidY(repair));
    EXPECT_EQ(repairHit.element, ElementId::SettingsGeneralButton);
    EXPECT_EQ(repairHit.index, 5);
    EXPECT_EQ(Hit(vm, MidX(back), MidY(back)).index, 6);
    vm.default_manager_attention = false;
    vm.default_manager_any_on = false;
    EXPECT_EQ(Hit(vm, MidX(repair), MidY(repair)).element, ElementId::PaneBackground);
    EXPECT_EQ(Hit(vm, MidX(back), MidY(back)).element, ElementId::PaneBackground);
}

TEST_F(SettingsHitTest, TheSlidersAnswerTheirValueFromTheirWholeHitArea) {
    const WindowViewModel vm = SettingsModel(0);
    const SettingsLayout l = LayoutWhole(vm);
    const struct {
        const char* name;
        const std::array<D2D1_RECT_F, 3>& track;
        ElementId element;
        int32_t range;
    } sliders[] = {
        {"transparency", l.transparency_track, ElementId::SettingsTransparencySlider, 90},
        {"blur", l.blur_track, ElementId::SettingsBlurSlider, 40},
    };
    for (const auto& slider : sliders) {
        const float a = slider.track[0].left + 9.0f;
        const float b = slider.track[2].right - 50.0f;
        const float y = MidY(slider.track[0]);
        const struct {
            float x;
            int32_t value;
        } points[] = {
            {slider.track[0].left - 12.0f, 0},
            {a, 0},
            // 0.21 of 90 and 40 with a half added: 19.4 and 8.9, taken down to 19 and 8.
            {a + (b - a) * 0.21f, slider.range == 90 ? 19 : 8},
            {a + (b - a) * 0.5f, slider.range / 2},
            {b, slider.range},
            {slider.track[2].right - 1.0f, slider.range},
        };
        for (const auto& p : points) {
            const HitResult hit = Hit(vm, p.x, y);
            EXPECT_EQ(hit.element, slider.element) << slider.name << " at " << p.x;
            EXPECT_EQ(hit.index, p.value) << slider.name << " at " << p.x;
        }
        // 8 DIP above and below the track belong to it; further out they do not.
        EXPECT_EQ(Hit(vm, a, slider.track[0].top - 8.0f).element, slider.element) << slider.name;
        EXPECT_EQ(Hit(vm, a, slider.track[0].bottom + 7.5f).element, slider.element) << slider.name;
        EXPECT_NE(Hit(vm, a, slider.track[0].top - 9.0f).element, slider.element) << slider.name;
        EXPECT_NE(Hit(vm, slider.track[0].left - 13.0f, y).element, slider.element) << slider.name;
    }
}

TEST_F(SettingsHitTest, TheAccentPickerAnswersItsSwatches) {
    WindowViewModel vm = SettingsModel(0);
    const SettingsLayout l = Layout(vm);
    const D2D1_RECT_F picker = l.accent_picker;
    ASSERT_FLOAT_EQ(picker.right - picker.left, 72.0f);
    // Without the window's picker state nothing answers there.
    EXPECT_EQ(Hit(vm, MidX(picker), MidY(picker)).element, ElementId::PaneBackground);

    const MotionState motion;
    vm.motion = &motion;
    const HitResult centre = Hit(vm, MidX(picker), MidY(picker));
    EXPECT_EQ(centre.element, ElementId::SettingsAccent);
    EXPECT_EQ(centre.index, 0);
    // Swatch 1 rests 20 of the picker's 140 design units right of the centre.
    const HitResult inner = Hit(vm, MidX(picker) + 20.0f * 72.0f / 140.0f, MidY(picker));
    EXPECT_EQ(inner.element, ElementId::SettingsAccent);
    EXPECT_EQ(inner.index, 1);
    // The picker's corner lies on no swatch.
    EXPECT_EQ(Hit(vm, picker.left + 1.0f, picker.top + 1.0f).element, ElementId::PaneBackground);
    // The window's picker keeps the bounds the frame gave it.
    EXPECT_FLOAT_EQ(motion.size, 0.0f);
}

TEST_F(SettingsHitTest, ContextMenuPageAndItsPreview) {
    WindowViewModel vm = SettingsModel(2);
    FillSettingsSwitches(vm);
    vm.context_menu_entries.resize(30);
    vm.shell_entry_count = 4;
    const SettingsLayout l = LayoutWhole(vm);
    using E = ElementId;
    std::vector<Expected> cases = {
        {"system menu card", l.menu_summary_cards[1], E::SettingsNavSystemMenu, 6},
        {"system menu link", l.system_menu_link, E::SettingsNavItem, 6},
        {"restore defaults", l.restore_defaults_button, E::SettingsToggle, 67},
    };
    for (int32_t i = 0; i < 3; ++i) {
        const size_t k = static_cast<size_t>(i);
        cases.push_back({"preset " + std::to_string(i), l.menu_preset_buttons[k], E::SettingsToggle, 60 + i});
        cases.push_back({"menu kind " + std::to_string(i), l.menu_kind_tabs[k], E::SettingsToggle, 64 + i});
    }
    int32_t rows = 0;
    for (size_t i = 0; i < l.menu_entry_rows.size(); ++i) {
        const D2D1_RECT_F& r = l.menu_entry_rows[i];
        if (r.left < r.right) {
            cases.push_back({"entry row " + std::to_string(i), r, E::SettingsToggle, 100 + static_cast<int32_t>(i)});
            ++rows;
        }
    }
    ASSERT_GT(rows, 0);
    ExpectAll(vm, cases);

    // The fourth preset only says the menu was adjusted by hand; the own menu card leads nowhere.
    ASSERT_LT(l.menu_preset_buttons[3].left, l.menu_preset_buttons[3].right);
    EXPECT_EQ(At(vm, l.menu_preset_buttons[3]), E::PaneBackground);
    EXPECT_EQ(At(vm, l.menu_summary_cards[0]), E::PaneBackground);

    // The live preview's entries: a fixed slot by its kind, a command by its number.
    ASSERT_LT(l.own_menu_preview.left, l.own_menu_preview.right) << "wide enough for the preview";
    OwnMenuPreviewLayout preview;
    LayoutOwnMenuPreview(preview, vm, OwnMenuPreviewArea(l.own_menu_preview, 1.0f), 1.0f);
    ASSERT_FALSE(preview.rows.empty());
    bool sawFixed = false;
    bool sawCommand = false;
    for (const OwnMenuPreviewRow& row : preview.rows) {
        const int32_t fixed = row.slot.slot.fixed;
        const int32_t expected = fixed != 0 ? 99990 + fixed : 100000 + row.slot.slot.command;
        (fixed != 0 ? sawFixed : sawCommand) = true;
        const HitResult hit = Hit(vm, MidX(row.rect), MidY(row.rect));
        EXPECT_EQ(hit.element, E::SettingsToggle);
        EXPECT_EQ(hit.index, expected);
    }
    EXPECT_TRUE(sawFixed);
    EXPECT_TRUE(sawCommand);
    // The preview's header band above its entries is nothing.
    EXPECT_EQ(Hit(vm, MidX(l.own_menu_preview), l.own_menu_preview.top + 4.0f).element, E::PaneBackground);

    // While an entry is dragged, the hit test still finds the entries where they stand.
    WindowViewModel dragging = vm;
    const OwnMenuPreviewRow* command = nullptr;
    for (const OwnMenuPreviewRow& row : preview.rows) {
        if (row.slot.slot.fixed == 0) command = &row;
    }
    ASSERT_NE(command, nullptr);
    dragging.drag_entry_index = command->slot.slot.command;
    dragging.drag_x = l.own_menu_preview.top;
    const HitResult still = Hit(dragging, MidX(command->rect), MidY(command->rect));
    EXPECT_EQ(still.index, 100000 + command->slot.slot.command);
}

}  // namespace
}  // namespace quorl::ui

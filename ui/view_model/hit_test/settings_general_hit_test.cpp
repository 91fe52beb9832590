// The general page's hit order: the default-file-manager card first, then the accent picker, the
// choice controls, the sliders and the switch rows.

#include "ui/graphics/accent_motion.h"
#include "ui/view_model/settings_general_layout.h"
#include "ui/view_model/settings_layout.h"
#include "ui/view_model/hit_test/settings_page_hit_tests.h"
#include "ui/view_model/window_view_model.h"

namespace quorl::ui {
namespace {

using settings_hit::Element;
using settings_hit::One;
using settings_hit::Segments;
using settings_hit::Switch;

// The swatch of the window's accent picker under the point, -1 for none. The picker answers for the
// rectangle the page gives it; the window's own picker is left as it is, since the hit test may run
// for any point, not only the pointer's.
int32_t AccentSwatchAt(const WindowViewModel& vm, const D2D1_RECT_F& picker, float x, float y) {
    if (!vm.motion || !RectContains(picker, x, y)) return -1;
    MotionState placed = *vm.motion;
    placed.SetBounds(picker);
    return placed.HitTest(x, y);
}

bool Slider(const std::array<D2D1_RECT_F, 3>& track, ElementId element, int32_t range, float scale, float x, float y,
            HitResult& out) {
    if (!RectContainsNonEmpty(SliderHitArea(track, scale), x, y)) return false;
    out = Element(element, SliderValueOnTrack(track, x, range, scale));
    return true;
}

// The default-file-manager card's controls; the repair and switch-back buttons answer only while
// the card offers them.
bool HitTestDefaultManagerCard(const SettingsLayout& layout, const WindowViewModel& vm, float x, float y,
                               HitResult& out) {
    if (One(layout.default_manager_switch_row, ElementId::SettingsGeneralButton, 0, x, y, out)) return true;
    if (vm.integration_enabled) {
        if (One(layout.external_apps_row, ElementId::SettingsGeneralButton, 4, x, y, out)) return true;
        if (One(layout.recycle_bin_row, ElementId::SettingsGeneralButton, 7, x, y, out)) return true;
    }
    if (One(layout.try_it_button, ElementId::SettingsGeneralButton, 8, x, y, out)) return true;
    if (vm.default_manager_attention &&
        One(layout.default_manager_actions[0], ElementId::SettingsGeneralButton, 5, x, y, out)) {
        return true;
    }
    return vm.default_manager_any_on &&
           One(layout.default_manager_actions[1], ElementId::SettingsGeneralButton, 6, x, y, out);
}

}  // namespace

bool HitTestGeneralPage(const SettingsLayout& layout, const WindowViewModel& vm, float scale, float x, float y,
                        HitResult& out) {
    if (HitTestDefaultManagerCard(layout, vm, x, y, out)) return true;

    const int32_t swatch = AccentSwatchAt(vm, layout.accent_picker, x, y);
    if (swatch >= 0) {
        out = Element(ElementId::SettingsAccent, swatch);
        return true;
    }

    if (Segments(layout.row_height_segments, ElementId::SettingsRowHeight, x, y, out)) return true;
    if (Segments(layout.text_rendering_segments, ElementId::SettingsTextRendering, x, y, out)) return true;
    if (Segments(layout.font_size_segments, ElementId::SettingsFontSize, x, y, out)) return true;
    if (Segments(layout.folders_first_segments, ElementId::SettingsFoldersFirst, x, y, out)) return true;
    for (int32_t i = 0; i < 3; ++i) {
        const size_t k = static_cast<size_t>(i);
        if (One(layout.tray_icon_segments[k], ElementId::SettingsTrayIcon, i, x, y, out)) return true;
        if (One(layout.external_folders_segments[k], ElementId::SettingsExternalFolders, i, x, y, out)) return true;
    }
    for (int32_t i = 0; i < 2; ++i) {
        const size_t k = static_cast<size_t>(i);
        if (One(layout.startup_segments[k], ElementId::SettingsStartup, i, x, y, out)) return true;
        if (One(layout.new_tabs_segments[k], ElementId::SettingsNewTabs, i, x, y, out)) return true;
    }
    if (Segments(layout.default_location_buttons, ElementId::SettingsNewTabLocation, x, y, out)) return true;
    if (Segments(layout.staging_icon_segments, ElementId::SettingsStagingIconSize, x, y, out)) return true;
    if (Segments(layout.window_effect_tiles, ElementId::SettingsWindowEffect, x, y, out)) return true;
    if (Segments(layout.background_image_buttons, ElementId::SettingsBackgroundImage, x, y, out)) return true;
    if (Slider(layout.transparency_track, ElementId::SettingsTransparencySlider, kTransparencySliderRange, scale, x, y,
               out)) {
        return true;
    }
    if (Slider(layout.blur_track, ElementId::SettingsBlurSlider, kBlurSliderRange, scale, x, y, out)) return true;

    // "Show hidden files", "Show protected operating system files", "Show names on pinned tabs",
    // "Show tabs in the sidebar", "Show interaction tips"; the sixth row, "Reset tips", answers only
    // through its button.
    static constexpr int32_t kMoreOptionSwitches[] = {5, 16, 6, 23, 24};
    for (size_t i = 0; i < std::size(kMoreOptionSwitches); ++i) {
        if (Switch(vm, layout.more_options_switch_rows[i], kMoreOptionSwitches[i], x, y, out)) return true;
    }
    // Tips can be reset once any has been seen.
    if (vm.tips_seen_any && Switch(vm, layout.reset_tips_button, 25, x, y, out)) return true;
    if (Switch(vm, layout.shell_tag_menu_row, 21, x, y, out)) return true;
    if (Segments(layout.blank_double_click_segments, ElementId::SettingsDoubleClickEmpty, x, y, out)) return true;
    if (Switch(vm, layout.change_tracking_row, 8, x, y, out)) return true;
    if (Segments(layout.change_days_segments, ElementId::SettingsChangesWindow, x, y, out)) return true;

    const std::pair<const D2D1_RECT_F&, int32_t> switches[] = {
        {layout.launch_at_sign_in_row, 1},   {layout.keep_running_row, 2},   {layout.close_with_last_tab_row, 26},
        {layout.double_click_tab_row, 35}, {layout.confirm_delete_row, 32}, {layout.start_in_tray_row, 27},
    };
    for (const auto& [row, id] : switches) {
        if (Switch(vm, row, id, x, y, out)) return true;
    }
    return false;
}

}  // namespace quorl::ui

#include "app/packs/settings_controller.h"

#include <array>
#include <span>

#include "app/settings/app_settings.h"
#include "app/settings/settings_store.h"
#include "fs/sort_listing.h"
#include "ui/view_model/hit_result.h"
#include "ui/graphics/window_material.h"

namespace quorl::app {

namespace {

using E = ui::ElementId;

// Writes values[index] into the setting; false for an index outside the values or an unchanged
// value.
bool Choose(int32_t& setting, std::span<const int32_t> values, int32_t index) {
    if (index < 0 || static_cast<size_t>(index) >= values.size()) return false;
    const int32_t value = values[static_cast<size_t>(index)];
    if (setting == value) return false;
    setting = value;
    return true;
}

constexpr std::array<int32_t, 3> kRowHeights{28, 34, 40};
constexpr std::array<int32_t, 4> kFontScales{90, 100, 112, 125};
constexpr std::array<int32_t, 3> kStagingIconSizes{40, 48, 56};
constexpr std::array<int32_t, 3> kThreeChoices{0, 1, 2};
constexpr std::array<int32_t, 2> kTwoChoices{0, 1};

}  // namespace

bool SettingsController::SetWindowEffect(AppSettings& settings, int32_t index) {
    if (index < 0 || index > 3) return false;
    const std::wstring name = ui::WindowEffectName(static_cast<ui::WindowEffect>(index));
    if (settings.window_effect == name) return false;
    settings.window_effect = name;
    return true;
}

bool SettingsController::ChooseSegment(AppSettings& settings, int32_t control, int32_t index) {
    switch (static_cast<E>(control)) {
        case E::SettingsRowHeight: return Choose(settings.row_height, kRowHeights, index);
        case E::SettingsFoldersFirst: return Choose(settings.folder_sort_mode, kThreeChoices, index);
        case E::SettingsStartup: return Choose(settings.startup_open, kTwoChoices, index);
        case E::SettingsNewTabs: return Choose(settings.new_tab_open, kTwoChoices, index);
        case E::SettingsExternalFolders: return Choose(settings.external_open, kThreeChoices, index);
        case E::SettingsDoubleClickEmpty: return Choose(settings.blank_click_action, kThreeChoices, index);
        case E::SettingsFontSize: return Choose(settings.ui_font_scale, kFontScales, index);
        case E::SettingsStagingIconSize: return Choose(settings.tray_icon_size, kStagingIconSizes, index);
        // The background image and folder choosers, the notification-area icon, the text
        // rendering, the index and about pages' choices come with those pages.
        default: return false;
    }
}

void SettingsController::SetFolderSortMode(AppSettings& settings, int32_t mode) {
    if (mode < 0 || mode > 2) return;
    settings.folder_sort_mode = mode;
    app::SetFolderSortMode(static_cast<uint8_t>(mode));
    SaveAppSettings(settings);
}

}  // namespace quorl::app

namespace quorl {

// The settings page draws no controls of its own yet, so every press is left to the common
// element actions.
bool HandleSettingsPageClick(AppState&, const ui::HitResult&) { return false; }

void StartOrCancelUpdateInstall(AppState&) {}

}  // namespace quorl

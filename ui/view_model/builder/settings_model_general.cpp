// The general settings of the settings page model: the default-file-manager switch with its live
// states and the remaining switches and choices of "app.json".

#include <string>
#include <vector>

#include "app/window/app_state.h"
#include "app/packs/settings_controller.h"
#include "common/fill_text.h"
#include "core/ui_language.h"
#include "ui/view_model/builder/settings_page_model.h"
#include "ui/view_model/window_view_model.h"

namespace quorl {

namespace {

constexpr int32_t kTextThisPc = 1048;
constexpr int32_t kTextAllTakenOver = 1481;
constexpr int32_t kTextStillInExplorer = 1482;
constexpr int32_t kTextFoldersAndDrives = 1483;
constexpr int32_t kTextRecycleBinOnDesktop = 2577;

// The match is exact, so "en-us", an empty string or any other language gives 0.
int32_t LanguageNumber(const std::wstring& language) {
    if (language == L"zh-CN") return 1;
    if (language == L"zh-TW") return 2;
    if (language == L"en-US") return 3;
    return 0;
}

}  // namespace

void FillGeneralSettings(AppState& state, ui::WindowViewModel& vm) {
    const app::AppSettings& settings = state.settings;
    const app::SettingsController& controller = state.settingsController;
    // These four flags come from different settings than the integration_* values copied further
    // down, so the two groups can disagree.
    vm.takeover_folders = settings.open_folders_in_quorl;
    vm.takeover_win_e = settings.win_e_applied;
    vm.takeover_this_pc = settings.this_pc_applied;
    vm.takeover_recycle_bin = settings.recycle_bin_applied;
    vm.take_over_explorer_windows = settings.take_over_explorer_windows;
    const int on = (vm.takeover_folders ? 1 : 0) + (vm.takeover_win_e ? 1 : 0) + (vm.takeover_this_pc ? 1 : 0) +
                   (vm.takeover_recycle_bin ? 1 : 0);
    // 0 means none of the four places is taken over, 1 some of them and 2 all. With folders and
    // Win+E on, the count is 2 and the coverage 1.
    vm.takeover_coverage = on == 0 ? 0 : (on == 4 ? 2 : 1);
    if (vm.takeover_coverage != 1) {
        vm.takeover_missing_text = ui::LocalizedString(kTextAllTakenOver);
    } else {
        std::vector<std::wstring> missing;
        // With coverage 1 at least one of the four is off, so the list is never empty here. The
        // order of these tests is the order in which the names appear in the text.
        if (!vm.takeover_folders) missing.push_back(ui::LocalizedString(kTextFoldersAndDrives));
        if (!vm.takeover_this_pc) missing.push_back(ui::LocalizedString(kTextThisPc));
        if (!vm.takeover_recycle_bin) missing.push_back(ui::LocalizedString(kTextRecycleBinOnDesktop));
        if (!vm.takeover_win_e) missing.push_back(L"Win+E");
        std::wstring joined;
        // The separator goes in front of every part but the first: with This PC and Win+E missing,
        // the two names are joined as one string with a single ", " between them, which then fills
        // the one placeholder.
        for (const std::wstring& part : missing) joined += (joined.empty() ? L"" : L", ") + part;
        vm.takeover_missing_text = FillText(ui::LocalizedString(kTextStillInExplorer), {joined}, 0);
    }
    vm.integration_enabled = settings.integration_enabled;
    vm.integration_folders = settings.integration_folders;
    vm.integration_win_e = settings.integration_win_e;
    vm.integration_this_pc = settings.integration_this_pc;
    vm.integration_recycle_bin = settings.integration_recycle_bin;
    // Same setting as take_over_explorer_windows above, so after this function both fields hold
    // the same value.
    vm.take_over_explorer_windows_saved = settings.take_over_explorer_windows;

    vm.default_manager_state = controller.DefaultManagerState(&settings);
    vm.default_manager_text = controller.DefaultManagerText(&settings);
    vm.default_manager_any_on = controller.DefaultManagerAnyOn(&settings);
    // Depends on the current tick count, so a later build can get another answer from unchanged
    // settings.
    vm.default_manager_just_enabled = controller.DefaultManagerJustEnabled(&settings, GetTickCount64());
    // Reads default_manager_state, so it has to come after that field is filled. State 2 asks for
    // attention even when the integration is neither busy nor failed.
    vm.default_manager_attention = controller.IntegrationBusyOrFailed() || vm.default_manager_state == 2;
    vm.default_manager_folders = settings.open_folders_in_quorl;
    vm.default_manager_this_pc = settings.this_pc_applied;
    vm.default_manager_win_e = settings.win_e_applied;
    vm.default_manager_drift_text = settings.integration_drift_text;

    vm.shell_tag_menu = settings.shell_tag_menu;
    vm.blank_click_action = settings.blank_click_action;
    vm.preview_trigger = settings.preview_trigger;
    vm.hover_preview_delay_ms = settings.hover_preview_delay_ms;
    vm.hover_card_size = settings.hover_card_size;
    vm.change_tracking_enabled = settings.change_tracking_enabled;
    vm.change_tracking_days = settings.change_tracking_days;
    vm.row_height = settings.row_height;
    vm.tray_icon_size = settings.tray_icon_size;
    // The view model carries the language as a number, with 0 for a setting that names none of the
    // three known languages.
    vm.ui_language = LanguageNumber(settings.language);
}

}  // namespace quorl

/*
 * Copies the window's settings, the settings controller's state and the content index's snapshots
 * into the view model when the active pane shows a settings location. FillSettingsPageModel is the
 * entry: it parses the location into a page number, copies the plain members and then calls one
 * fill step per topic. The page number is set before those steps because the packs and system menu
 * steps run for their own page alone, while the others run whichever page shows. When the pane is
 * missing or shows something else, it returns before touching the view model.
 */
#include "ui/view_model/builder/settings_page_model.h"

#include <windows.h>

#include <string>
#include <utility>

#include "app/window/app_state.h"
#include "app/input/content_notices.h"
#include "app/packs/settings_controller.h"
#include "app/panes/window_ops/virtual_location.h"
#include "common/fill_text.h"
#include "core/ui_language.h"
#include "core/version.h"
#include "ui/view_model/window_view_model.h"

namespace quorl {

namespace {

constexpr int32_t kTextSettings = 1000;
constexpr int32_t kTextVersion = 1284;
constexpr int32_t kTextBuildId = 1285;
constexpr int32_t kTextIndexingContents = 1824;
constexpr int32_t kTextContentPaused = 1825;
constexpr int32_t kTextContentUpToDate = 1826;
constexpr int32_t kTextContentUnavailable = 1920;
constexpr int32_t kTextContentSummary = 1930;
constexpr int32_t kTextContentOnDemand = 1940;

// The client searches contents through its resident index only in this mode.
constexpr int32_t kResidentContentMode = 1;

// The configuration decides which rows exist and in what order; the status only adds to them. The
// two snapshots come from separate calls, so a configured root may have no entry in the status,
// and a reported path that is not configured gets no row.
void FillContentSearch(const AppState& state, ui::WindowViewModel& vm) {
    const index::ContentIndexConfig config = state.contentSearch.ConfigSnapshot();
    const index::ContentIndexStatus status = state.contentSearch.StatusSnapshot();
    vm.content_paused = status.paused;
    vm.content_on_demand = state.contentSearch.mode != kResidentContentMode;
    // The resident text takes the number of roots and then the number indexed, so 3 roots with
    // 1200 indexed pass "3" and "1200". The on-demand text takes no values.
    vm.content_summary_text =
        vm.content_on_demand ? ui::LocalizedString(kTextContentOnDemand)
                             : FillText(ui::LocalizedString(kTextContentSummary),
                                        {std::to_wstring(config.roots.size()), std::to_wstring(status.indexed)}, 160);
    vm.content_roots.reserve(config.roots.size());
    for (const index::ContentIndexRoot& root : config.roots) {
        ui::ContentRootRow row;
        row.path = root.path;
        // This row state holds for a root the status does not list: a nonzero statusCode makes it
        // unavailable, otherwise it reads as paused or indexing. A matching entry below replaces
        // both values.
        row.unavailable = status.statusCode != 0;
        int32_t text = row.unavailable ? kTextContentUnavailable : (status.paused ? kTextContentPaused : kTextIndexingContents);
        uint32_t failed = 0;
        for (const index::ContentIndexRootStatus& reported : status.roots) {
            if (reported.path != root.path) continue;
            failed = reported.failed;
            // Failures outweigh availability: a reachable root with 3 failures is still shown as
            // unavailable, and " (3)" is appended to its text further down.
            if (reported.failed != 0 || !reported.available) {
                row.unavailable = true;
                text = kTextContentUnavailable;
            } else {
                row.unavailable = false;
                text = status.paused ? kTextContentPaused : (reported.indexing ? kTextIndexingContents : kTextContentUpToDate);
            }
            break;
        }
        row.status_text = ui::LocalizedString(text);
        if (failed != 0) row.status_text += L" (" + std::to_wstring(failed) + L")";
        // Must stay after the status work above, because on-demand mode replaces its outcome,
        // including an unavailable mark and a failure count.
        if (vm.content_on_demand) {
            row.unavailable = false;
            row.status_text = ui::LocalizedString(kTextContentOnDemand);
        }
        vm.content_roots.push_back(std::move(row));
    }
}

}  // namespace

bool SettingsTestMode(const AppState& state) { return state.testInstance; }

void FillSettingsSwitches(ui::WindowViewModel& vm) {
    // The bound is inclusive, so settings_switches_built needs an element at index
    // kSettingsEntrySwitchFirst itself.
    for (int32_t id = 0; id <= ui::kSettingsEntrySwitchFirst; ++id) {
        vm.settings_switches_built[static_cast<size_t>(id)] = app::SettingsSwitchBuilt(id);
    }
}

void FillSettingsPageModel(AppState& state, ui::WindowViewModel& vm) {
    if (state.activePane == nullptr) return;
    std::wstring kind;
    std::wstring argument;
    // The kind is compared only after the parse has succeeded, so a path that is not a virtual
    // location ends the step here.
    if (!ParseVirtualLocation(state.activePane->path, &kind, &argument) || kind != L"settings") return;
    vm.settings_shown = true;
    vm.settings_page = app::ParseSettingsPage(argument);
    FillSettingsSwitches(vm);

    const app::AppSettings& settings = state.settings;
    app::SettingsController& controller = state.settingsController;
    vm.scroll_offset = controller.scroll;
    vm.launch_on_startup = settings.launch_on_startup;
    vm.start_in_tray = settings.start_in_tray;
    vm.keep_running_on_close = settings.keep_running_on_close;
    vm.show_hidden_files = settings.show_hidden_files;
    vm.show_protected_os_files = settings.show_protected_os_files;
    vm.search_pinyin = settings.search_pinyin;
    vm.global_search_enabled = settings.global_search_enabled;
    vm.hotkey_recording = controller.capturing_hotkey;
    vm.hotkey_text = app::FormatActivationHotkey(&settings);
    vm.hotkey_message = controller.hotkey_message;
    vm.content_status_text = ContentIndexStatusText(state);
    vm.expanded_sections = state.expandedSections;

    if (vm.settings_page == 5) FillPackSettings(state, vm);
    if (vm.settings_page == 6) FillSystemMenuSettings(state, vm);

    // Only 1 and 2 pass through; any other override, such as 3 or -1, becomes 0.
    vm.theme_mode = state.themeOverride == 1 || state.themeOverride == 2 ? state.themeOverride : 0;
    FillContentSearch(state, vm);
    FillGeneralSettings(state, vm);

    vm.version_text = FillText(ui::LocalizedString(kTextVersion), {kProgramVersion}, 128);
    vm.build_text = FillText(ui::LocalizedString(kTextBuildId), {kBuildId}, 256);

    FillUpdateSettings(state, vm);
    FillIndexSettings(state, vm);
    FillContextMenuSettings(state, vm);
    // Fills the count text only when it is still empty, so one set earlier in the build is kept.
    if (vm.status.count_text.empty()) vm.status.count_text = ui::LocalizedString(kTextSettings);
    FillDuplicateSettings(state, vm);
}

}  // namespace quorl

/*
 * Turns the state of the update checker and the installer into the update section's flags, its
 * status line and a background task for the status view. FillUpdateSettings collects the flags and
 * then lets UpdateSectionStatusText choose one text from them, the last error, the install status
 * and the check result. UpdateInstallStatusText words a single install phase and serves both the
 * settings page and StatusView::ShowInstallStatus. In a test run CurrentUpdateInstallStatus
 * derives the install status from the launch options instead of the installer.
 */
#include "ui/view_model/builder/update_status.h"

#include <cstdio>
#include <iterator>

#include "app/window/app_state.h"
#include "app/panes/location_texts.h"
#include "core/ui_language.h"
#include "common/fill_text.h"
#include "ui/view_model/builder/settings_page_model.h"
#include "ui/view_model/window_view_model.h"

namespace quorl {

namespace {

constexpr int32_t kTextConnecting = 1992;
constexpr int32_t kTextDownloadingPercent = 1993;
constexpr int32_t kTextDownloading = 1994;
constexpr int32_t kTextVerifying = 1995;
constexpr int32_t kTextStartingInstaller = 1996;
constexpr int32_t kTextInstalling = 1997;
constexpr int32_t kTextWaitingForTasks = 2518;
constexpr int32_t kTextChecksAutomatically = 1298;
constexpr int32_t kTextCheckingUpdates = 1300;
constexpr int32_t kTextServiceNotConfigured = 1301;
constexpr int32_t kTextUpToDate = 1302;
constexpr int32_t kTextUpdateAvailable = 1303;
constexpr int32_t kTextManifestFailed = 1304;
constexpr int32_t kTextUnsupportedWindows = 1305;
constexpr int32_t kTextDownloadingInstaller = 1446;
constexpr int32_t kTextUpdateFailed = 1448;
constexpr int32_t kTextUpdateCancelled = 1449;
constexpr int32_t kTextUpdateBusy = 1450;
constexpr int32_t kTextUpdatingSilently = 1451;
constexpr int32_t kTextAutomaticChecksOff = 2451;

constexpr uint32_t kErrorCancelled = 1223;
constexpr uint32_t kErrorBusy = 170;
// ERROR_CRC, what a test run's "failed" stands for.
constexpr uint32_t kErrorTestFailure = 23;
constexpr uint8_t kResultUnsupportedWindows = 9;
// This build carries the signed update service.
constexpr bool kUpdateServiceBuilt = true;

// What a test run's download has received of its 8 MiB.
constexpr uint64_t kTestDownloaded = 0x300000;
constexpr uint64_t kTestDownloadSize = 0x800000;

// Gives one decimal and no unit: 0x300000 bytes become "3.0".
std::wstring MiB(uint64_t bytes) {
    wchar_t text[48] = {};
    std::swprintf(text, std::size(text), L"%.1f", static_cast<double>(bytes) / 1048576.0);
    return text;
}

// ⌈total·p/100⌉ without overflow.
uint64_t Threshold(uint64_t total, uint64_t p) { return total / 100 * p + (total % 100 * p + 99) / 100; }

}  // namespace

app::UpdateInstallStatus CurrentUpdateInstallStatus(const AppState& state) {
    if (!SettingsTestMode(state)) return state.updateInstaller.Status();
    // Texts that name no phase end in the empty status at the bottom. "cancelled" and "failed" are
    // among them, as FillUpdateSettings turns those into error codes.
    const std::wstring& test = state.launch.shotUpdateState;
    if (test == L"connecting") return {1, 0, 0};
    if (test == L"downloading") return {2, kTestDownloaded, kTestDownloadSize};
    if (test == L"downloading-unknown") return {2, kTestDownloaded, 0};
    if (test == L"verifying") return {3, 0, 0};
    if (test == L"waiting") return {5, 0, 0};
    if (test == L"launching") return {6, 0, 0};
    if (test == L"installing") return {7, 0, 0};
    return {};
}

std::wstring UpdateSectionStatusText(const ui::WindowViewModel& vm, uint32_t install_error,
                                     const app::UpdateInstallStatus& install,
                                     const std::optional<app::UpdateCheckResult>& result) {
    // The checks run from the most to the least pressing and the first match wins, so a running
    // install hides an old error, and an error hides a running check or its result.
    if (vm.update_installing) return ui::LocalizedString(kTextUpdatingSilently);
    if (vm.update_downloading) {
        std::wstring text = UpdateInstallStatusText(install);
        // An install status without a phase has no text of its own, so the general download text
        // stands in.
        return text.empty() ? ui::LocalizedString(kTextDownloadingInstaller) : text;
    }
    if (install_error != 0) {
        if (install_error == kErrorCancelled) return ui::LocalizedString(kTextUpdateCancelled);
        if (install_error == kErrorBusy) return ui::LocalizedString(kTextUpdateBusy);
        return ui::LocalizedString(kTextUpdateFailed);
    }
    if (vm.update_checking) return ui::LocalizedString(kTextCheckingUpdates);
    if (vm.update_service_configured) {
        if (result.has_value()) {
            // Has to be tested before the general failure below, which would catch this code too
            // because it is not 0.
            if (result->code == kResultUnsupportedWindows) return ui::LocalizedString(kTextUnsupportedWindows);
            if (result->code != 0) return ui::LocalizedString(kTextManifestFailed);
            if (result->available) return FillText(ui::LocalizedString(kTextUpdateAvailable), {result->version}, 160);
            return ui::LocalizedString(kTextUpToDate);
        }
        // Reached while no check has delivered a result; the text then only says whether automatic
        // checks are on.
        return ui::LocalizedString(vm.auto_check_updates ? kTextChecksAutomatically : kTextAutomaticChecksOff);
    }
    return ui::LocalizedString(kTextServiceNotConfigured);
}

void FillUpdateSettings(AppState& state, ui::WindowViewModel& vm) {
    const bool test = SettingsTestMode(state);
    vm.update_service_configured = kUpdateServiceBuilt || state.launch.shotUpdateAvailable;
    vm.auto_check_updates = state.settings.auto_check_updates;
    vm.update_checking = state.updateChecker.IsChecking();
    const app::UpdateInstallStatus installer = state.updateInstaller.Status();
    const bool installing = state.updateInstaller.IsInstalling();
    // A nonzero phase counts as downloading only while the installer does not report installing,
    // so these two lines never set both flags.
    vm.update_downloading = installer.phase != 0 && !installing;
    vm.update_installing = installing;
    uint32_t error = state.updateInstaller.LastError();
    // The flags above come from the real installer, while this status may be the test one. The
    // test block below adds to the flags and never clears them.
    const app::UpdateInstallStatus current = CurrentUpdateInstallStatus(state);
    if (test) {
        const std::wstring& text = state.launch.shotUpdateState;
        // Phase 7 is left out because it is the install itself, which the next line marks as
        // installing.
        if (current.phase != 0 && current.phase != 7) vm.update_downloading = true;
        if (text == L"installing") vm.update_installing = true;
        if (text == L"cancelled") error = kErrorCancelled;
        if (text == L"failed") error = kErrorTestFailure;
    }
    const std::optional<app::UpdateCheckResult> result = state.updateChecker.Result();
    vm.update_available = result.has_value() && result->available;
    if (result.has_value()) vm.update_version = result->version;
    vm.diagnostics_exporting = state.settingsController.DiagnosticsExporting();
    vm.show_status_performance = state.settings.show_status_performance;
    // Must come after the update flags and auto_check_updates are set, since the text is chosen
    // from those members of the view model.
    vm.update_status_text = UpdateSectionStatusText(vm, error, current, result);
}

// Finds the largest whole percent whose threshold has been reached, which is the share rounded
// down, without computing done * 100, which could overflow. For 3145728 of 8388608 bytes, 37 %
// needs 3103785 and 38 % needs 3187672, so the result is 37. An unknown total, or more received
// than the total, gives -1.
int32_t UpdateInstallPercent(uint64_t done, uint64_t total) {
    if (total == 0 || done > total) return -1;
    uint64_t low = 0;
    uint64_t high = 100;
    while (low < high) {
        // Rounds up so that the search ends: with low 37 and high 38 the middle is 38, whereas
        // rounding down would give 37 again and leave low where it was.
        const uint64_t middle = (low + high + 1) / 2;
        // Zero percent has threshold 0 and 100 percent has the total itself, so low starts out
        // valid and 100 appears only when everything has arrived.
        if (done >= Threshold(total, middle)) {
            low = middle;
        } else {
            high = middle - 1;
        }
    }
    return static_cast<int32_t>(low);
}

std::wstring UpdateInstallStatusText(const app::UpdateInstallStatus& status) {
    switch (status.phase) {
        case 1:
            return ui::LocalizedString(kTextConnecting);
        case 2: {
            const int32_t percent = UpdateInstallPercent(status.done, status.total);
            // With a usable total the text takes percent, received and total, for example "37",
            // "3.0" and "8.0". Otherwise only the received amount is shown.
            if (percent >= 0) {
                return FillText(ui::LocalizedString(kTextDownloadingPercent),
                                {std::to_wstring(percent), MiB(status.done), MiB(status.total)}, 256);
            }
            return FillText(ui::LocalizedString(kTextDownloading), {MiB(status.done)}, 256);
        }
        case 3:
            return ui::LocalizedString(kTextVerifying);
        case 4:
        case 6:
            return ui::LocalizedString(kTextStartingInstaller);
        case 5:
            return ui::LocalizedString(kTextWaitingForTasks);
        case 7:
            return ui::LocalizedString(kTextInstalling);
        default:
            return {};
    }
}

}  // namespace quorl

namespace quorl::ui {

void StatusView::ShowInstallStatus(StatusView& status, const app::UpdateInstallStatus& install, bool op_running) {
    // Loading and a running operation keep the task line for themselves; the install status shows
    // only when neither is active.
    if (install.phase == 0 || status.loading || op_running) return;
    status.task_is_background = true;
    status.task_text = UpdateInstallStatusText(install);
    // Only the download phase has a measurable share. The others, and a download of unknown size,
    // pass -1 as the progress, while 37 percent is passed as 37.0 and not as 0.37.
    const int32_t percent = install.phase == 2 ? UpdateInstallPercent(install.done, install.total) : -1;
    status.task_progress = static_cast<float>(percent);
}

}  // namespace quorl::ui

/*
 * Loads and saves the settings record and keeps its shell-integration fields in step with the
 * registry. Loading repairs old registrations, parses app.json, probes the system and finally
 * infers the integration choices; the order matters because the later steps read what the earlier
 * ones left. The integration's registry work goes through the calls that
 * ActiveShellIntegrationCalls returns. Two flags restrain writing: a record that is not persistent
 * is changed in memory only, and save_blocked refuses to replace a file that could not be used.
 * Further functions derive row heights, word the integration status and make the active pane's
 * view and sort the defaults for all folders.
 */
#include "app/settings/settings_store.h"

#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <array>
#include <vector>

#include "app/settings/shell_integration_calls.h"
#include "common/data_folder.h"
#include "common/text_file.h"
#include "core/runtime_log.h"
#include "core/ui_language.h"

namespace quorl {

namespace {

std::wstring ModuleFileName(DWORD capacity) {
    std::vector<wchar_t> buffer(capacity);
    const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), capacity);
    // A length equal to the capacity means the name was cut short.
    if (length == 0 || length >= capacity) return {};
    return std::wstring(buffer.data(), length);
}

}  // namespace

// The terminating null takes one of the 260 places, so the longest path returned has 259
// characters; a longer one gives an empty string, not a shortened path.
std::wstring GetExecutablePath() { return ModuleFileName(MAX_PATH); }

std::wstring GetExecutablePathLong() { return ModuleFileName(32767); }

int32_t EffectiveRowHeight(int32_t row_height, int32_t ui_font_scale) {
    if (ui_font_scale == 112 || ui_font_scale == 125) {
        // Adding 99 before the division rounds up: at 112 the minimum is (3136 + 99) / 100 = 32,
        // at 125 it is 35. A setting of 24 at 125 therefore gives 35, and a setting of 40 stays
        // 40.
        return std::max(row_height, (28 * ui_font_scale + 99) / 100);
    }
    return std::max(row_height, 0);
}

int32_t MenuRowHeight(int32_t effective_row_height) {
    // Computed in 64 bits so that subtracting 4 cannot overflow for a very low height. A height of
    // 28 gives 24 and is raised to 26, 35 gives 31, and 50 gives 46 and is cut to 36.
    const int64_t height = static_cast<int64_t>(effective_row_height) - 4;
    return static_cast<int32_t>(std::clamp<int64_t>(height, 26, 36));
}

}  // namespace quorl

namespace quorl::app {

namespace {

// The loops over the targets and the full-coverage test both rely on this list. A target added
// here also needs its own case in both LiveStateOf overloads and in ChoiceOf, because their
// default branch stands for the recycle bin.
constexpr std::array<int, 4> kIntegrationTargets = {kIntegrationFolders, kIntegrationWinE, kIntegrationThisPc,
                                                    kIntegrationRecycleBin};

// The lengths are passed explicitly, so the views need no terminating null. The comparison is
// ordinal and does not depend on the user's locale.
bool EqualIgnoringCase(std::wstring_view a, std::wstring_view b) {
    return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
           CSTR_EQUAL;
}

bool& LiveStateOf(AppSettings& settings, int target) {
    switch (target) {
        case kIntegrationFolders: return settings.open_folders_in_quorl;
        case kIntegrationWinE: return settings.win_e_applied;
        case kIntegrationThisPc: return settings.this_pc_applied;
        default: return settings.recycle_bin_applied;
    }
}

bool LiveStateOf(const AppSettings& settings, int target) {
    switch (target) {
        case kIntegrationFolders: return settings.open_folders_in_quorl;
        case kIntegrationWinE: return settings.win_e_applied;
        case kIntegrationThisPc: return settings.this_pc_applied;
        default: return settings.recycle_bin_applied;
    }
}

// Choices are what is wanted for each target, kept apart from the live state, which is what the
// registry was last seen to hold.
bool& ChoiceOf(AppSettings& settings, int target) {
    switch (target) {
        case kIntegrationFolders: return settings.integration_folders;
        case kIntegrationWinE: return settings.integration_win_e;
        case kIntegrationThisPc: return settings.integration_this_pc;
        default: return settings.integration_recycle_bin;
    }
}

void AnnounceAssociationChange() { SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr); }

void ProbeIntegrationDetails(AppSettings& settings, const std::wstring& program) {
    settings.integration_upgrade_pending = ProbeIntegrationUpgradePending(program);
    // Reads the live-state fields of the record, so these must be up to date before this function
    // is called.
    settings.integration_repair_needed = ProbeIntegrationRepairNeeded(settings, program);
    settings.other_install_path = FindOtherInstallPath(program);
}

// Reads the live state of the system into the record; only reads the registry, so it also runs for
// a record that is not persistent.
void ProbeSystemState(AppSettings& settings, const std::wstring& program, bool repair_run_value) {
    const ShellIntegrationCalls& calls = ActiveShellIntegrationCalls();
    const std::wstring run_value = ReadRunValue();
    // Any non-empty Run value counts as start at sign-in, whatever command it holds.
    settings.launch_on_startup = !run_value.empty();
    settings.open_folders_in_quorl = calls.is_applied(kIntegrationFolders, program);
    settings.win_e_applied = calls.is_applied(kIntegrationWinE, program);
    // Older versions registered the program without its start-up switch, so it opened a window at
    // every sign-in; such a value is brought up to date once.
    if (repair_run_value && settings.persistent && IsLegacySignInValue(run_value, program)) {
        SetLaunchOnStartup(settings, true);
    }
    settings.this_pc_applied = calls.is_applied(kIntegrationThisPc, program);
    settings.recycle_bin_applied = calls.is_applied(kIntegrationRecycleBin, program);
    // Has to come last, after all four live-state fields have been filled in above.
    ProbeIntegrationDetails(settings, program);
}

bool ApplyIntegrationTarget(AppSettings& settings, int target, bool enable, const std::wstring& program) {
    // A reference into the record, so the assignments below change the setting itself.
    bool& live_state = LiveStateOf(settings, target);
    // Without persistence the wish is simply taken as the new state, and the registry is neither
    // read nor written.
    if (!settings.persistent) {
        live_state = enable;
        return true;
    }
    const ShellIntegrationCalls& calls = ActiveShellIntegrationCalls();
    const bool applied = calls.set_integration(target, program, enable);
    // Whatever the call reported, the record shows what the registry now holds.
    live_state = calls.is_applied(target, program);
    ProbeIntegrationDetails(settings, program);
    AnnounceAssociationChange();
    // Success needs both a good report from the call and a registry state that matches the wish.
    // If the call reports success but the target still reads as not applied after enabling, the
    // result is false.
    return applied && live_state == enable;
}

}  // namespace

// --- Load and save --------------------------------------------------------------------------------

bool LoadAppSettings(AppSettings& settings) { return LoadAppSettings(settings, GetUserDataDirectory()); }

bool LoadAppSettings(AppSettings& settings, const std::wstring& data_folder) {
    const ShellIntegrationCalls& calls = ActiveShellIntegrationCalls();
    // Runs before anything is probed, so that the live state read later already reflects the
    // repair. A record that is not persistent skips it, because it must not change the system.
    if (settings.persistent && calls.needs_legacy_repair()) {
        const bool repaired = calls.repair_legacy();
        diag::RecordEvent("shell_integration_legacy_repair", {{"success", repaired ? 1u : 0u}}, 0);
        AnnounceAssociationChange();
    }
    const std::wstring program = GetExecutablePath();
    // Without a folder there is no file to read, but the system state and the choices are still
    // filled in. The false argument keeps the Run value from being rewritten on this path.
    if (data_folder.empty()) {
        ProbeSystemState(settings, program, false);
        settings.InferIntegrationChoices();
        return false;
    }

    const std::wstring path = data_folder + L"\\app.json";
    bool parsed = false;
    const DWORD attributes = GetFileAttributesW(path.c_str());
    // The error code is fetched directly after the failed call, before another system call can
    // replace it.
    const DWORD attribute_error = attributes == INVALID_FILE_ATTRIBUTES ? GetLastError() : ERROR_SUCCESS;
    // Only these two errors mean that there is no file yet. Any other, such as access denied,
    // means that a file may exist, so it takes the blocking path below instead of counting as a
    // first start.
    const bool absent = attribute_error == ERROR_FILE_NOT_FOUND || attribute_error == ERROR_PATH_NOT_FOUND;
    if (!absent) {
        std::wstring text;
        parsed = attribute_error == ERROR_SUCCESS && ReadTextFile(path, text) && ParseAppSettings(settings, text);
        if (!parsed) {
            // The file is there but cannot be used: keep the defaults and never write over it in
            // this run, so that the user or a later version can still repair it.
            settings.save_blocked = true;
            return false;
        }
    }
    settings.save_blocked = false;
    // True only when app.json was read and parsed; a first start without a file also gets here,
    // but with false.
    settings.loaded_from_file = parsed;
    // Probing follows parsing, so the live-state fields end up with what the system reports and
    // not with anything taken from the file. The inference after it needs those fields and
    // integration_upgrade_pending.
    ProbeSystemState(settings, program, true);
    settings.InferIntegrationChoices();
    return true;
}

bool SaveAppSettings(const AppSettings& settings) {
    // Tested before save_blocked, so a record that is not persistent reports success without
    // touching the disk even when saving is blocked.
    if (!settings.persistent) return true;
    if (settings.save_blocked) return false;
    return SaveAppSettings(settings, GetUserDataDirectory());
}

bool SaveAppSettings(const AppSettings& settings, const std::wstring& data_folder) {
    if (!settings.persistent) return true;
    if (settings.save_blocked) return false;
    if (data_folder.empty()) return false;
    return WriteFileAtomically(data_folder + L"\\app.json", SerializeAppSettings(settings));
}

// --- Integration ----------------------------------------------------------------------------------

bool ProbeIntegrationUpgradePending(const std::wstring& program) {
    const ShellIntegrationCalls& calls = ActiveShellIntegrationCalls();
    if (calls.needs_legacy_repair()) return true;
    for (int target : kIntegrationTargets) {
        if (calls.check_upgrade(target, program)) return true;
    }
    return false;
}

bool ProbeIntegrationRepairNeeded(const AppSettings& settings, const std::wstring& program) {
    const ShellIntegrationCalls& calls = ActiveShellIntegrationCalls();
    if (calls.needs_legacy_repair()) return true;
    for (int target : kIntegrationTargets) {
        // Unlike the upgrade probe, this counts a target only while it is not applied. If Win+E is
        // applied and check_upgrade is true for it alone, an upgrade is pending but no repair is
        // needed.
        if (!LiveStateOf(settings, target) && calls.check_upgrade(target, program)) return true;
    }
    return false;
}

std::wstring FindOtherInstallPath(const std::wstring& program) {
    const ShellIntegrationCalls& calls = ActiveShellIntegrationCalls();
    // The first target that names another copy decides the result, so this order matters when
    // several copies are registered. The recycle bin is not consulted.
    for (int target : {kIntegrationFolders, kIntegrationThisPc, kIntegrationWinE}) {
        std::wstring registered = calls.registered_program(target);
        if (registered.empty()) continue;
        if (CommandNamesProgram(L"\"" + registered + L"\"", program)) continue;
        const size_t separator = registered.find_last_of(L"\\/");
        const std::wstring_view leaf = separator == std::wstring::npos
                                           ? std::wstring_view(registered)
                                           : std::wstring_view(registered).substr(separator + 1);
        // Only the file name is compared, ignoring case: a command for D:\Tools\Quorl.exe is
        // reported, while one for a program of another name is passed over and the search goes on.
        if (EqualIgnoringCase(leaf, L"quorl.exe")) return registered;
    }
    return {};
}

bool AppSettings::SetOpenFoldersInQuorl(bool enable) {
    return ApplyIntegrationTarget(*this, kIntegrationFolders, enable, GetExecutablePath());
}

bool AppSettings::SetWinEIntegration(bool enable) {
    return ApplyIntegrationTarget(*this, kIntegrationWinE, enable, GetExecutablePath());
}

bool AppSettings::SetThisPcIntegration(bool enable) {
    // Uses the path read with the larger buffer, so one longer than 259 characters still arrives
    // whole.
    return ApplyIntegrationTarget(*this, kIntegrationThisPc, enable, GetExecutablePathLong());
}

bool AppSettings::SetRecycleBinIntegration(bool enable) {
    return ApplyIntegrationTarget(*this, kIntegrationRecycleBin, enable, GetExecutablePathLong());
}

// Gives 0 when no target is applied, 1 when some are and 2 when all are; three of four is still 1.
int AppSettings::IntegrationCoverage() const {
    int applied = 0;
    for (int target : kIntegrationTargets) applied += LiveStateOf(*this, target) ? 1 : 0;
    if (applied == 0) return 0;
    return applied == static_cast<int>(kIntegrationTargets.size()) ? 2 : 1;
}

void AppSettings::InferIntegrationChoices() {
    // Choices that are already known are left alone, so the inference runs at most once for a
    // record and cannot undo a later decision of the user.
    if (integration_choices_known) return;
    const ShellIntegrationCalls& calls = ActiveShellIntegrationCalls();
    const std::wstring program = GetExecutablePath();
    std::array<bool, kIntegrationTargets.size()> chosen{};
    bool any = false;
    for (size_t i = 0; i < kIntegrationTargets.size(); ++i) {
        const int target = kIntegrationTargets[i];
        // A target counts as chosen when it is applied now, or when an upgrade is pending and
        // check_upgrade names it, so an outdated registration is not mistaken for a refusal.
        chosen[i] = LiveStateOf(*this, target) ||
                    (integration_upgrade_pending && calls.check_upgrade(target, program));
        any = any || chosen[i];
    }
    // One applied target is enough to switch the integration on. With only Win+E applied, its
    // choice becomes true and the other three become false.
    if (any) {
        integration_enabled = true;
        for (size_t i = 0; i < kIntegrationTargets.size(); ++i) ChoiceOf(*this, kIntegrationTargets[i]) = chosen[i];
    } else {
        // Taking over Explorer windows was the only switch of older versions; it stands for the
        // integration as a whole.
        integration_enabled = take_over_explorer_windows;
        if (integration_enabled) {
            for (int target : kIntegrationTargets) ChoiceOf(*this, target) = false;
        }
    }
    integration_choices_known = true;
}

std::wstring DescribeIntegrationState(const AppSettings& settings) {
    return DescribeIntegrationState(settings, [](int32_t id) { return ui::LocalizedString(id); });
}

std::wstring DescribeIntegrationState(const AppSettings& settings,
                                      const std::function<std::wstring(int32_t)>& text_of) {
    const int coverage = settings.IntegrationCoverage();
    // Coverage 0 and 2 share one text; only partial coverage goes on to list what is missing, so
    // the list below is never empty.
    if (coverage != 1) return text_of(1481);
    std::wstring missing;
    const auto add = [&missing](const std::wstring& name) {
        if (!missing.empty()) missing += L", ";
        missing += name;
    };
    if (!settings.open_folders_in_quorl) add(text_of(1483));
    if (!settings.this_pc_applied) add(text_of(1048));
    if (!settings.recycle_bin_applied) add(text_of(2577));
    if (!settings.win_e_applied) add(L"Win+E");
    std::wstring text = text_of(1482);
    const size_t placeholder = text.find(L"%s");
    // Only the first placeholder is filled, and a text without one is returned unchanged. With
    // This PC and Win+E missing, the list is the text of 1048, a comma and "Win+E".
    if (placeholder != std::wstring::npos) text.replace(placeholder, 2, missing);
    return text;
}

// --- Apply to all folders -------------------------------------------------------------------------

namespace {

bool QualifiesForApplyToAll(const std::optional<PaneFolderChoices>& pane) {
    return pane && !pane->path.empty() && !pane->path.starts_with(L"quorl:");
}

bool ApplyToAllThenSave(AppSettings& settings, const ActivePaneChoices& active_pane,
                        const std::function<bool()>& confirm, const std::function<bool()>& save) {
    if (!active_pane) return false;
    std::optional<PaneFolderChoices> pane = active_pane();
    if (!QualifiesForApplyToAll(pane)) return false;
    if (confirm) {
        if (!confirm()) return false;
        // The second answer replaces the first: if the user moves from one folder to another while
        // the question is open, the view and sort of the new one are applied.
        pane = active_pane();
        if (!QualifiesForApplyToAll(pane)) return false;
    }
    settings.folder_view_defaults.Reset(pane->view_mode);
    settings.folder_sort_defaults.Reset(pane->sort_column, pane->sort_direction);
    // The new defaults are already in the record at this point, so a failed save is only logged
    // and the result stays true.
    if (!save()) diag::RecordEvent("settings_save_failed", {}, diag::kSeverityFailure);
    return true;
}

}  // namespace

bool ApplyViewAndSortToAllFolders(AppSettings& settings, const ActivePaneChoices& active_pane,
                                  const std::function<bool()>& confirm) {
    // Capturing by reference is enough, because the save runs before this call returns and the
    // function is not kept.
    return ApplyToAllThenSave(settings, active_pane, confirm, [&settings] { return SaveAppSettings(settings); });
}

bool ApplyViewAndSortToAllFolders(AppSettings& settings, const ActivePaneChoices& active_pane,
                                  const std::function<bool()>& confirm, const std::wstring& data_folder) {
    return ApplyToAllThenSave(settings, active_pane, confirm,
                              [&settings, &data_folder] { return SaveAppSettings(settings, data_folder); });
}

}  // namespace quorl::app

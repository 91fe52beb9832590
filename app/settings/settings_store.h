#pragma once

// Loading and saving app.json, the fields that mirror the state of the system (start at sign-in,
// shell integration), the copy of the background image in the data folder, and the row heights
// derived from the settings. UI thread only; the record is not locked.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/settings/app_settings.h"

namespace quorl {

// The full path of the running program file, read with room for 260 characters; empty on failure
// or when the path is longer.
std::wstring GetExecutablePath();
// The same with room for 32,767 characters.
std::wstring GetExecutablePathLong();

// The list row height for a row-height setting and an interface scale: at 112 and 125 percent at
// least the height that 28 has at that scale, otherwise the setting itself, never below 0.
int32_t EffectiveRowHeight(int32_t row_height, int32_t ui_font_scale);
// The popup-menu row height for an effective row height: 4 less, kept within 26..36.
int32_t MenuRowHeight(int32_t effective_row_height);

// The command line that starts the program at sign-in: the path in double quotes, a blank and
// "--startup"; empty for an empty path.
std::wstring SignInCommandLine(std::wstring_view program);
// True for the Run value of older versions: both non-empty and the value is the path in double
// quotes alone, compared ordinal and ignoring case.
bool IsLegacySignInValue(std::wstring_view value, std::wstring_view program);

}  // namespace quorl

namespace quorl::app {

// Loads app.json from the data folder and probes the system state. False when the data folder is
// unknown, or when app.json exists but could not be read or parsed; saving is then refused for the
// rest of the run (save_blocked) so that the user's file is never replaced by defaults. True
// otherwise, also when there is no file yet.
bool LoadAppSettings(AppSettings& settings);
// The same with an explicit data folder (empty means unknown).
bool LoadAppSettings(AppSettings& settings, const std::wstring& data_folder);

// Replaces app.json atomically with the record's text. True when written, or when the record is
// not persistent; false while saving is refused, without a data folder, or when the write failed.
bool SaveAppSettings(const AppSettings& settings);
bool SaveAppSettings(const AppSettings& settings, const std::wstring& data_folder);

// --- Start at sign-in: the value "Quorl" under HKCU\Software\Microsoft\Windows\CurrentVersion\Run ---

// The Run value as text; empty when it is missing, not a string or longer than 1,022 characters.
std::wstring ReadRunValue();
bool IsLaunchOnStartupRegistered();
// Stores the wish in the record and, for a persistent record, writes or deletes the Run value.
// True when the Run value now matches the wish.
bool SetLaunchOnStartup(AppSettings& settings, bool enable);

// --- Shell-integration probes ---

bool ProbeIntegrationUpgradePending(const std::wstring& program);
// Uses the record's live-state fields to tell which targets are applied.
bool ProbeIntegrationRepairNeeded(const AppSettings& settings, const std::wstring& program);
// The path of another installed copy of the program that a registered integration command names,
// or empty.
std::wstring FindOtherInstallPath(const std::wstring& program);

// The status line of the integration in the UI language.
std::wstring DescribeIntegrationState(const AppSettings& settings);
// The same with the texts taken from text_of (a string-table id to its text).
std::wstring DescribeIntegrationState(const AppSettings& settings, const std::function<std::wstring(int32_t)>& text_of);

// --- Apply to all folders ---

// The view and sort of the active pane, which "Apply to all folders" gives to every folder.
struct PaneFolderChoices {
    // The pane's location: a folder path, a "quorl:" location, or empty for This PC.
    std::wstring path;
    int32_t view_mode = kDefaultViewMode;
    int32_t sort_column = 0;
    int32_t sort_direction = 0;
};

// Reports the active pane's choices at the moment of the call; nothing when there is no active pane.
using ActivePaneChoices = std::function<std::optional<PaneFolderChoices>()>;

// "Apply to all folders": the active pane's view mode and sort become the defaults of every folder,
// and the view and sort choices of individual folders are forgotten; This PC keeps its view and the
// group modes stay as they are. Then the settings are saved. Nothing happens without an active pane,
// for This PC or a "quorl:" location, or when confirm, which asks the user when it is given,
// answers false. The pane is asked again after confirm, because the question lets the window run
// on; a pane that no longer qualifies then changes nothing either. True when the choices were
// applied (the save may still have failed, as every save of the settings can).
bool ApplyViewAndSortToAllFolders(AppSettings& settings, const ActivePaneChoices& active_pane,
                                  const std::function<bool()>& confirm);
bool ApplyViewAndSortToAllFolders(AppSettings& settings, const ActivePaneChoices& active_pane,
                                  const std::function<bool()>& confirm, const std::wstring& data_folder);

// --- Background image ---

// True when path names a copy that the program made in the data folder: the data folder, "\", and
// a name without separators that begins with "wallpaper." or begins with "pwp" and holds ".tmp.".
bool IsOwnBackgroundCopy(std::wstring_view path, std::wstring_view data_folder);
// Copies the picture into the data folder, makes the copy the background and saves. On any failure
// the previous background and setting stay and no copy is left behind.
bool ImportBackgroundImage(AppSettings& settings, const std::wstring& source);
bool ImportBackgroundImage(AppSettings& settings, const std::wstring& source, const std::wstring& data_folder);
// Deletes the current copy (when it is the program's own) and empties the setting; does not save.
void ClearBackgroundImage(AppSettings& settings);
void ClearBackgroundImage(AppSettings& settings, const std::wstring& data_folder);

}  // namespace quorl::app

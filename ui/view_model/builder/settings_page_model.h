#pragma once

// The settings page model: what a settings page shows, copied into the view model once per build
// while the active pane shows "quorl:settings[:<page>]". The layouts and the drawing read only
// these members, never the settings record, the controllers or the clients. The step copies and
// formats; everything slow it reads (the packs, the codec check, the system context-menu scan, the
// drive list) is refreshed by its owner on a worker and only its last snapshot is taken here.
// UI thread only.

#include <cstdint>
#include <string>

#include "app/packs/software_update.h"

namespace quorl {

class AppState;

namespace ui {
struct WindowViewModel;
}

// The window runs for the program's tests: its test switches fill some members with samples.
bool SettingsTestMode(const AppState& state);

// The settings step of the pane placement: fills the settings page model when the active pane
// shows a settings location and leaves every member at its default otherwise.
void FillSettingsPageModel(AppState& state, ui::WindowViewModel& vm);

// The parts of the step, each for its own members.
// Which of the pages' switches do their work, from the settings controller's rule.
void FillSettingsSwitches(ui::WindowViewModel& vm);
// The default-file-manager switch and the remaining general settings.
void FillGeneralSettings(AppState& state, ui::WindowViewModel& vm);
// The index service, its volumes, the exclusions and the network roots, with the test samples of
// the index page.
void FillIndexSettings(AppState& state, ui::WindowViewModel& vm);
// The packs page's state and the system codec extensions.
void FillPackSettings(AppState& state, ui::WindowViewModel& vm);
// The system context-menu page's snapshot, after feeding the editor model with the own menu's data.
void FillSystemMenuSettings(AppState& state, ui::WindowViewModel& vm);
// The context-menu page's shell entries, own commands, orders and drag.
void FillContextMenuSettings(AppState& state, ui::WindowViewModel& vm);
// The update section's flags and status line.
void FillUpdateSettings(AppState& state, ui::WindowViewModel& vm);
// The duplicate finder's members; those of the duplicates page only on page 4.
void FillDuplicateSettings(AppState& state, ui::WindowViewModel& vm);

// The test value of the context-menu tab: one digit 0, 1 or 2, else -1 (missing, longer or
// another digit).
int32_t ParseShotContextTab(const wchar_t* value, uint32_t length);

// The test value of the dragged menu entry: its leading decimal number, and after a ',' the x
// position. False without a leading number.
bool ParseShotMenuDrag(const wchar_t* value, int32_t* index, float* x, bool* has_x);

// Overrides the dragged menu entry of the context-menu page from "QUORL_SHOT_MENU_DRAG" in a test
// screenshot run.
void ApplyShotMenuDrag(const AppState& state, ui::WindowViewModel& vm);

// The status line of the update section.
std::wstring UpdateSectionStatusText(const ui::WindowViewModel& vm, uint32_t install_error,
                                     const app::UpdateInstallStatus& install,
                                     const std::optional<app::UpdateCheckResult>& result);

// The size text of a duplicate group: bytes, or KB to TB with one decimal.
std::wstring DuplicateSizeText(uint64_t bytes);

// Rebuilds the window's duplicate group rows from the finder's groups: at most 80 groups of at
// most 40 files each, headers counting every file of a group.
void RebuildDuplicateGroupCache(AppState& state);

}  // namespace quorl

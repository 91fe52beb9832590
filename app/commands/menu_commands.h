#pragma once

// Commands that act on a window's active pane and selection, run by keys, menus and clicks.

#include <windows.h>

#include "app/commands/command_dispatch.h"
#include "app/commands/path_commands.h"
#include "app/commands/shell_menu_commands.h"

#include <cstdint>
#include <string>
#include <vector>

namespace quorl::app {
struct Tab;
}

namespace quorl {

class AppState;

// Creates the window's popup menu on first use (bound to the window, its compositor and scale) and
// binds it again on later uses; false when its window cannot be created (the menu is then dropped and
// made again on the next use).
bool EnsureFluentMenu(AppState& state);

// Renames the caret row in place, or the several selected rows together.
void RenameSelected(AppState& state);

// The staging tray's right-click menu at a screen point, running its choice (the menus of the
// address bar, the sidebar's OneDrive and Recycle Bin entries and the header buttons are in
// header_menus.h, the menu of a starred, recent or Quick access place in place_menu.h).
void ShowTrayMenu(AppState& state, POINT screen);

// Whether the toolbar's New button makes a folder (else a text document).
bool NewButtonMakesFolder(const AppState& state);

// The toolbar customise window over the window, its changes applied and saved on Done.
void ShowToolbarCustomization(AppState& state);
// The staging tray's tools: the first missing item searched for everywhere by its name, or the
// missing items removed; the two staged files compared side by side or byte by byte (the batch-actions
// menu and these live in tray_menu.cpp and its neighbours).
void SearchForMissingTrayItem(AppState& state);
void SweepMissingTrayItems(AppState& state);
// Empties the tray; its shown cards are thrown away one after another.
void ClearTrayItems(AppState& state);
void ToggleTrayCompareView(AppState& state);
void StartTrayByteCompare(AppState& state);

}  // namespace quorl

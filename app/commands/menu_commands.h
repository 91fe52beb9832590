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

// Opens the omnibar's address edit. An open omnibar edit is ended first without acting on its text.
void ShowOmnibar(AppState& state);

// Renames the caret row in place, or the several selected rows together.
void RenameSelected(AppState& state);

// The smaller menus of a right click, each at a screen point and running its choice: a path of the
// address bar, an item of the starred or recent views, the Recycle Bin entry, the staging tray.
void ShowBreadcrumbMenu(AppState& state, const std::wstring& path, POINT screen);
void ShowRecycleBinMenu(AppState& state, POINT screen);
void ShowTrayMenu(AppState& state, POINT screen);
// The drop-down menu of the toolbar's split layouts.
void ShowSplitLayoutMenu(AppState& state, POINT screen);

// Whether the toolbar's New button makes a folder (else a text document).
bool NewButtonMakesFolder(const AppState& state);

// The toolbar customise window over the window, its changes applied and saved on Done.
void ShowToolbarCustomization(AppState& state);
// The staging tray's tools: the first missing item searched for everywhere by its name, or the
// missing items removed; the two staged files compared side by side or byte by byte (the batch-actions
// menu and these live in tray_menu.cpp and its neighbours).
void SearchMissingTrayItem(AppState& state);
void RemoveMissingTrayItems(AppState& state);
// Empties the tray; its shown cards are thrown away one after another.
void ClearTrayItems(AppState& state);
void ToggleTrayCompareView(AppState& state);
void CompareTrayFilesBinary(AppState& state);

// The shown-columns menu of the details header; `mask` has one bit per column kind.

}  // namespace quorl

#pragma once

// The staging tray's batch-actions menu (a right click on the tray): compressing, renaming,
// comparing, tagging, copying the paths of, opening, showing and clearing all its items at once.
// UI thread only.

#include <windows.h>

#include <string>
#include <vector>

#include "ui/popups/fluent_menu.h"

namespace quorl {

class AppState;

// Whether the tray's two items can be compared as text: exactly two tray items, both still there
// (`present`, in tray order), and both text files by their content. The verdict of the tray card's
// text probe is used when it judged this pair; without it a file on a share or a removable drive
// is not read here, and the pair does not count as text.
bool TrayFilesComparable(AppState& state, const std::vector<std::wstring>& present);

// The menu's entries for the tray items that still exist (`present`, in tray order). Entries whose
// commands cannot run yet are disabled.
std::vector<ui::FluentMenuItem> TrayMenuItems(AppState& state, const std::vector<std::wstring>& present);

// Opens every path on the shell-open queue; above ten paths only after the user agreed.
void OpenAllTrayPaths(AppState& state, const std::vector<std::wstring>& paths);

// Shows the folder of the first path with every path of that folder selected, the first focused.
void ShowTrayPathsInFolder(AppState& state, const std::vector<std::wstring>& paths);

// Compresses the paths through the Send To target; a toast says so when that is not possible.
void CompressTrayPaths(AppState& state, const std::vector<std::wstring>& paths);

}  // namespace quorl

#pragma once

// Commands that act on a window's active pane and selection, run by keys, menus and clicks.

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace quorl {

class AppState;

// Creates the window's popup menu on first use (bound to the window, its compositor and scale) and
// binds it again on later uses; false when its window cannot be created (the menu is then dropped and
// made again on the next use).
bool EnsureFluentMenu(AppState& state);

// Opens the omnibar: mode 0 the address edit, 1 the command list, 3 the project folders.
void ShowOmnibar(AppState& state, int32_t mode);

// Runs one command of the program's command table by its id.
void DispatchMenuCommand(AppState& state, int32_t id);

// Puts the display forms of the active pane's selected paths on the clipboard, one per line
// (CR LF between them, none after the last). Nothing without selected paths.
void CopySelectedPath(AppState& state);

// The selection's file commands: delete (to the Recycle Bin, or for good), a new folder or text
// document in the active folder, the clipboard and staging-tray transfers, renaming.
void DeleteSelected(AppState& state, bool permanent);
void CreateNewItem(AppState& state, bool folder);
void CollectToTray(AppState& state, bool cut);
void PasteFromClipboard(AppState& state);
void RenameSelected(AppState& state);
void ShowBatchRename(AppState& state);
void ShowAdvancedSearch(AppState& state);
void ToggleQuickPreview(AppState& state);

// Adds the tag to every path, or removes it when every path carries it already.
void ToggleTagOnPaths(AppState& state, const std::wstring& tagId, const std::vector<std::wstring>& paths);

// The context menus opened at a screen point: of the folder background, and of the selection.
void ShowBackgroundMenu(AppState& state, POINT screen);
void ShowItemContextMenu(AppState& state, POINT screen, bool background);

}  // namespace quorl

#pragma once

// The two right-click menus of a file list: the item menu of the active pane's selection and the
// background menu of the folder or location the pane shows. Each is built from the program's own
// entries, reordered and filtered by the user's own-menu configuration, shown in the window's popup
// menu, and the chosen id goes to the one handler of its range. Also the key that names the family
// of shell menus a selection gets. UI thread only.

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/commands/menu_builders.h"
#include "ui/popups/fluent_menu.h"

namespace quorl::app {
struct Tab;
}

namespace quorl {

class AppState;

// Builds, shows and runs the item menu of the active pane's selection at a screen point; the
// applications pinned to the toolbar head it with `with_toolbar_apps` (outside the Recycle Bin).
// A content-search selection still being resolved opens the menu once its rows are known.
void ShowItemContextMenu(AppState& state, POINT screen, bool with_toolbar_apps);

// Builds, shows and runs the background menu of the active pane at a screen point; nothing
// without an active pane.
void ShowBackgroundMenu(AppState& state, POINT screen);

// The key of the shell menus a set of rows gets, which a cached layout is kept under: the extension
// the rows share (".txt"), ":drive" when all are drive roots, ":folder" when all are folders, else
// empty (also for a row out of range).
std::wstring ContextMenuKey(const app::Tab& tab, const std::vector<int32_t>& rows);

// The extension, lower-cased with its dot, that every row of the set has; empty when a row is out
// of range, a folder, has no extension after its first character or ends with a dot, or when two
// rows differ.
std::wstring CommonSelectionExtension(const app::Tab& tab, const std::vector<int32_t>& rows);

// Names the first "Pin as workspace" entry (id 57) for what it would do: "Unpin workspace" when the
// folder the folder commands apply to is a saved workspace, else "Pin as workspace".
void LabelWorkspacePinEntry(std::vector<ui::FluentMenuItem>& entries, const AppState& state);

// What the View, Sort by and Group by entries of the background menu show of the pane.
ViewMenuState BackgroundViewMenuState(const AppState& state, const app::Tab& tab);

}  // namespace quorl

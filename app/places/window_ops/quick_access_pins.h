#pragma once

// The "Pin to Quick access" / "Unpin from Quick access" entry of the program's own context menus:
// which folders it applies to, whether it pins or unpins, and what a choice of it does. UI thread
// only.

#include <cstdint>
#include <string>
#include <vector>

#include "ui/popups/fluent_menu.h"

namespace quorl {

class AppState;

namespace app {
struct Tab;
}  // namespace app

inline constexpr uint32_t kPinToQuickAccess = 178;
inline constexpr uint32_t kUnpinFromQuickAccess = 179;

// The folders a pin applies to. With `own_folder` the Tab's own location, unless it is empty or a
// "quorl:" location. Otherwise the selected rows in ascending order, but only while every one of
// them is a folder with a real path: a single file or virtual row empties the list. Empty without
// a Tab, for the Recycle Bin and without a selection.
std::vector<std::wstring> PinnableFolderPaths(const app::Tab* tab, bool own_folder);

// Inserts "Pin to Quick access" (some path not pinned yet) or "Unpin from Quick access" (all
// pinned) before the first "Pin as workspace" entry, or at the end. The entry's key is noted in
// the context-menu configuration (saved when it is new) before the user's switch for it is read,
// so that the settings page can offer the switch. Nothing for no paths.
void AddQuickAccessMenuItems(const AppState& state, std::vector<ui::FluentMenuItem>& items,
                             const std::vector<std::wstring>& paths);

// Pins (178) or unpins (179) the paths and repaints; false, doing nothing, for every other id.
bool HandleQuickAccessPin(AppState& state, uint32_t id, const std::vector<std::wstring>& paths);

// The right-hand text of "Add current folder": the location's last component, a drive root as
// "C:". Either separator counts.
std::wstring QuickAccessFolderLabel(const std::wstring& location);

}  // namespace quorl

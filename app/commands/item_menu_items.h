#pragma once

// The program's own entries for the active pane's selection, which the item context menu shows and
// the selection bar picks its buttons from. UI thread only.

#include <string>
#include <vector>

#include "ui/popups/fluent_menu.h"

namespace quorl {

class AppState;

// The own entries of the item menu for the active pane's selection: in the Recycle Bin Restore,
// Delete permanently and Copy path; elsewhere Open, the Cut/Copy/Delete/Rename row, Open in new
// tab (with a folder selected) and Copy path, with the entries the selection allows inserted after
// Open in this order: Compare side by side, Batch rename, New folder with selection, Ungroup
// folder, Open path. The drive list, servers and the network view offer no batch rename and no
// grouping. The undo availability and label are for the Undo entry of the menu's base.
std::vector<ui::FluentMenuItem> BuildItemMenuItems(const AppState& state, bool undo_available,
                                                   const std::wstring& undo_label);

}  // namespace quorl

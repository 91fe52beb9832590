#pragma once

// The program's own entries for the active pane's selection, which the item context menu shows and
// the selection bar picks its buttons from. UI thread only.

#include <string>
#include <vector>

#include "ui/popups/fluent_menu.h"

namespace quorl {

class AppState;

// The own entries of the item menu for the active pane's selection. In the Recycle Bin: Restore,
// Delete permanently, Copy path and Undo. Elsewhere the item menu's fixed entries with, after Open,
// Compare side by side, Batch rename, New folder with selection, Ungroup folder and Open path as the
// selection allows; "View recent folder changes" for a selected folder; "Pin as workspace" named
// for what it would do; and the catalog's first seven tags as swatches in front of "Tags...". The
// drive list, servers and the network view offer no tags, no batch rename and no grouping. The
// undo availability and label are for the Undo entry.
std::vector<ui::FluentMenuItem> BuildItemMenuItems(const AppState& state, bool undo_available,
                                                   const std::wstring& undo_label);

}  // namespace quorl

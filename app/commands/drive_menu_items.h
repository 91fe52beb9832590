#pragma once

// The item menu's entries for drives, servers and saved network locations: the drive and network
// commands that such a selection offers, and the file commands that make no sense for it taken
// out. UI thread only.

#include <vector>

#include "app/commands/selection_commands.h"
#include "ui/popups/fluent_menu.h"

namespace quorl {

class AppState;

// Adapts the item menu's entries to the active pane's selection described by `traits`. Without a
// folder for a terminal "Open terminal here" goes. In the drive list, a bare server, the network
// locations and the Recycle Bin the row of Cut, Copy, Delete and Rename keeps only the buttons the
// selection allows, and tags, batch rename and the grouping commands go; the drive list drops
// "Pin as network location" and, with only locked drives selected, the entries that need a readable
// drive; the network locations drop the workspace and Quick access pins. The drive and network
// commands for the selection ("Unlock drive", "Eject", "Disconnect network drive", "Map network
// drive", "Unpin") are inserted after "Open", the last of them with a separator after it; the menu
// of one drive always ends them with "Map network drive". Entries whose commands cannot run yet are
// shown disabled.
void AddDriveMenuItems(const AppState& state, std::vector<ui::FluentMenuItem>& items, const SelectionTraits& traits);

// The glyph of "Eject": U+F847 of "Segoe Fluent Icons" when that font is installed, else U+E88E,
// which the older icon font also has. Decided once for the process.
const wchar_t* EjectGlyph();

}  // namespace quorl

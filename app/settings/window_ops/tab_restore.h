#pragma once

// Layout tabs as plain snapshots and back, and rebuilding a window's tab strip from them. A
// snapshot keeps the tab's look (title, marker, pinned flag, group), its layout with the split
// ratios and, for a custom tree, the tree's text, the focused and target positions and, per shown
// pane, its location and view; a restored pane is a new pane that loads its location again
// through the caller's loader.

#include <cstdint>
#include <vector>

#include "app/settings/session_data.h"
#include "app/panes/window_tabs.h"

namespace quorl::app {

// The snapshot of a live tab. The panes are those its tree shows, in leaf order (all panes when it
// has no tree); the focus and the target are positions in that list (0 and -1 when not listed). A
// custom tree is saved as its text beside the preset of its pane count, so that a reader without
// trees still shows the panes.
LayoutTabSnapshot SnapshotLayoutTab(const LayoutTab& tab);

// Refills a tab from a snapshot. Its panes and tree are replaced: one new pane per pane snapshot
// with the saved view, handed to the loader with its saved location, or one pane at "C:\" for a
// snapshot without panes. A tree text that fits the panes is rebuilt and kept when it is custom;
// otherwise the tab takes the preset of the saved layout, and panes that the preset lacks are
// copies of the first one. A pinned tab keeps no group; the focus is clamped to the panes, a target
// outside them becomes -1, and the panes' focus and target marks follow. The ratios are left to
// the caller, which applies them once the tab's tree is built.
void RestoreLayoutTab(LayoutTab& tab, const LayoutTabSnapshot& snapshot, const PaneLoader& loader);

}  // namespace quorl::app

namespace quorl {

class AppState;

// Replaces the window's layout tabs and groups with the snapshots and makes the tab at `active`
// current; every restored pane starts loading its saved location as a restored location, and
// every tab gets its tree with the saved split ratios.
void RestoreTabsFromSnapshots(AppState& state, const std::vector<app::LayoutTabSnapshot>& tabs,
                              const std::vector<app::GroupSessionSnapshot>& groups, int32_t active);

}  // namespace quorl

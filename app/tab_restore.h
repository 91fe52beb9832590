#pragma once

// Layout tabs as plain snapshots and back, and rebuilding a window's tab strip from them. A
// snapshot keeps the tab's title, its pinned flag, its group and its panes' locations; a restored
// pane is a new pane that loads its location again through the caller's loader.

#include <cstdint>
#include <vector>

#include "app/session_data.h"
#include "app/window_tabs.h"

namespace quorl::app {

// The snapshot of a live tab: title, pinned flag, group, the position of the focused pane and one
// pane snapshot per pane in order.
LayoutTabSnapshot SnapshotLayoutTab(const LayoutTab& tab);

// Refills a tab from a snapshot. Its panes are replaced by new ones, one per pane snapshot, each
// handed to the loader with its saved location; a snapshot without panes gives one pane at "C:\".
// A pinned tab keeps no group. The focused position is clamped to the panes.
void RestoreLayoutTab(LayoutTab& tab, const LayoutTabSnapshot& snapshot, const PaneLoader& loader);

}  // namespace quorl::app

namespace quorl {

class AppState;

// Replaces the window's layout tabs and groups with the snapshots and makes the tab at `active`
// current; every restored pane starts loading its saved location as a restored location.
void RestoreTabsFromSnapshots(AppState& state, const std::vector<app::LayoutTabSnapshot>& tabs,
                              const std::vector<app::GroupSessionSnapshot>& groups, int32_t active);

}  // namespace quorl

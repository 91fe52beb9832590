#pragma once

// Rebuilding a window's tab strip from saved snapshots.

#include <cstdint>
#include <vector>

#include "app/session_data.h"

namespace quorl {

class AppState;

// Replaces the window's layout tabs and groups with the snapshots and makes the tab at `active`
// current; every restored pane starts loading its saved location.
void RestoreTabsFromSnapshots(AppState& state, const std::vector<app::LayoutTabSnapshot>& tabs,
                              const std::vector<app::GroupSessionSnapshot>& groups, int32_t active);

}  // namespace quorl

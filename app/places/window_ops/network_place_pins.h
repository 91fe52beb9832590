#pragma once

// Forgetting saved network locations, from the sidebar or from the network locations view, and
// bringing the window's network locations views up to date afterwards. UI thread only.

namespace quorl {

class AppState;

// Fills every pane of the window's layout tabs that shows exactly "quorl:networks" again.
void RefillNetworkLocationPanes(AppState& state);

// In a Tab that shows "quorl:networks": forgets each selected row that is a saved network location,
// then refills the window's network locations views and repaints. False, changing nothing, in any
// other Tab or when no selected row was saved.
bool RemoveSelectedNetworkPlaces(AppState& state);

}  // namespace quorl

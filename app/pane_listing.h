#pragma once

// Listing results from the worker pool, installed in the panes that asked for them.

namespace quorl {

class AppState;

// Takes every queued listing result and installs each in the panes of the process's windows that
// wait for its generation. A failed listing ends the pane's loading with no rows; a cancelled or
// superseded one changes nothing. True when any pane changed.
bool ApplyListingResults(AppState& state);

}  // namespace quorl

#pragma once

// The directory watches of the folders that a window shows.

namespace quorl {

class AppState;

// Hands the folders shown in the window's panes to the directory-watch task, off the UI thread;
// the batches it reports are queued for the window.
void SyncVisibleWatches(AppState& state);

}  // namespace quorl

#pragma once

// The file commands that the quick preview queues for its owner window (open, cut, copy, copy
// path, star, rename, delete, properties), carried out with the window's own commands on the item
// the preview shows. UI thread only.

#include <cstdint>

#include "ui/quick_preview/queued_preview_command.h"

namespace quorl {

class AppState;

// Runs a command of the quick preview. Nothing unless the preview is open and the command names a
// path; cut, rename and delete are refused for an item that may not be changed. An item that is a
// row of the active pane is first selected alone there, and the pane's own command runs on it
// (nothing when no row shows that name and path); an item outside the pane is acted on by its
// path.
void RunQueuedPreviewCommand(AppState& state, QueuedPreviewCommand command);

// The owner's side of the preview's command message: takes the command queued under `key` out of
// the preview's queue and runs it; a key the queue no longer holds does nothing.
void RunQueuedPreviewCommandByKey(AppState& state, uint64_t key);

}  // namespace quorl

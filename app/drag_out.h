#pragma once

// Dragging the selected rows out of a pane to other windows and programs.

namespace quorl {

class AppState;

// Starts the drag of the active pane's selection; the pressed row's deferred selection change is
// dropped first, since the drag takes the whole selection as it stands. The drag itself is not
// built yet.
void StartDragOut(AppState& state);

}  // namespace quorl

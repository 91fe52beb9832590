#pragma once

// Dragging files out of a main window to other windows and programs: the active pane's selection,
// or every item of the staging tray. The drag blocks in the system's drag loop, which keeps
// dispatching the window's messages, so the window sees its own drag arrive as a drop target.

namespace quorl {

class AppState;

// Drags the active pane's selected files and folders with copy and move allowed; a move that the
// target performed reloads the pane. The pressed row's deferred selection change is dropped first,
// since the drag takes the whole selection as it stands.
void StartDragOut(AppState& state);

// Drags every tray item that still exists, copy only; the tray itself does not change.
void StartTrayDragOut(AppState& state);

}  // namespace quorl

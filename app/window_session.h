#pragma once

// What closing a main window means for the session: the close request of WM_CLOSE and the saves
// of the last window's destruction.

namespace quorl {

class AppState;

// WM_CLOSE and the title bar's close button. A window that is not the last one is destroyed. The
// last one is destroyed too: hiding it into the notification area ("keep_running_on_close") needs
// the notification-area icon, without which a hidden window could never be shown again.
void HandleCloseRequest(AppState& state);

// Ends the program from one window: marks the process as closing (so the windows being destroyed
// make no closed-window entries and the last one does not save the session again), then destroys
// every other registered window, back to front, and finally this one.
void ExitAllWindows(AppState& state);

// The saves of the last window's WM_DESTROY: unless this is a screenshot, menu-screenshot or test
// run, or session persistence is off, the settings are saved (unless a save before an update
// already did it).
void SaveOnLastWindowDestroy(AppState& state);

}  // namespace quorl

#pragma once

// Connects a main window's tab controller to the window. UI thread only.

namespace quorl {

class AppState;

// Fills the window's tab controller with its eight callbacks (WM_CREATE): a pane loads at its own
// path; the window repaints without erasing; changes are bracketed by RememberActiveTabIndices and
// SyncActiveTab; a new tab opens the home folder when "new_tab_open" is 1; the last tab closes the
// window as "close_window_with_last_tab" says, by WM_CLOSE; and closing tabs are remembered for
// reopening before the window lets go of them.
void ConnectTabController(AppState& state);

}  // namespace quorl

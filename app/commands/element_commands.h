#pragma once

// Commands run by a click on a single element of the main window that opens another part of it.

namespace quorl {

class AppState;

// The pane's group button: opens the grouping panel when the active pane offers grouping (a real
// folder without content results, or a recent, search, saved-search, tag or Recycle Bin view, in
// the details or content view).
void OpenGroupPanelFromButton(AppState& state);

}  // namespace quorl

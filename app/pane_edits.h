#pragma once

// Closing the window's text edits: the omnibar, the inline rename of a row and the pane filter.
// Commands that move the focus or the active tab close an open edit first, so that typed text is
// never applied to a pane other than the one it was typed for. The edit controls themselves are
// not built yet: each edit is an open flag of the window, and closing it clears the flag.
// UI thread only.

namespace quorl {

class AppState;

// Closes an open omnibar edit; with `commit` the typed location would be navigated to.
void EndOmnibarEdit(AppState& state, bool commit);

// Closes an open inline rename; with `commit` the typed name would be applied.
void EndRenameEdit(AppState& state, bool commit);

// Closes an open filter edit; with `commit` the typed filter would be applied to the pane.
void EndFilterEdit(AppState& state, bool commit);

}  // namespace quorl

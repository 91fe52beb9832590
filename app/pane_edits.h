#pragma once

// Closing the window's text edits: the omnibar, the inline rename of a row and the pane filter.
// Commands that move the focus or the active tab close an open edit first, so that typed text is
// never applied to a pane other than the one it was typed for. The edit controls themselves are
// not built yet: each edit is an open flag of the window, and closing it clears the flag.
// UI thread only.

#include <cstdint>
#include <string>

namespace quorl {

class AppState;

// Closes an open omnibar edit; with `commit` the typed location would be navigated to.
void EndOmnibarEdit(AppState& state, bool commit);

// Closes an open inline rename; with `commit` the typed name would be applied.
void EndRenameEdit(AppState& state, bool commit);

// Closes an open filter edit; with `commit` the typed filter would be applied to the pane.
void EndFilterEdit(AppState& state, bool commit);

// Opening the edits. Until the edit controls exist, opening one does nothing.
void BeginOmnibarEdit(AppState& state);
// The filter box of the active pane; `pattern` opens it to select by pattern instead.
void BeginFilterEdit(AppState& state, bool pattern);
// The inline rename of the active pane's row `row`.
void ShowRenameOverlay(AppState& state, int32_t row);
// The in-place rename of the sidebar tag `tagId`, and its end.
void BeginTagRenameEdit(AppState& state, const std::wstring& tagId);
void EndTagRenameEdit(AppState& state, bool commit);
// Puts an open rename edit over its row again after the row moved.
void PlaceRenameEdit(AppState& state);
// A press at client point (x, y) outside the address box cancels an open address edit.
void CancelAddressEditOnPress(AppState& state, int x, int y);

// The omnibar's search. While the omnibar edit is open it searches; these act on that search.
// Starts the search and puts the caret under client point (x, y) of the main window.
void ActivateOmnibarAt(AppState& state, int x, int y);
// The scope menu: the current folder (only with a folder to search in), the entire index, or a
// chosen folder. Only while searching.
void ShowOmnibarScopeMenu(AppState& state);
// Searches file contents (`content`) or file names; starts the search first when none runs.
void SetOmnibarContentSearch(AppState& state, bool content);
// Leaves the search mode without running anything.
void CancelOmnibarSearch(AppState& state);

// The clear button of the filter box: ends an open filter edit without applying it, empties the
// active pane's filter and scrolls the pane back to the top.
void ClearFilter(AppState& state);

}  // namespace quorl

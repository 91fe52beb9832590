#pragma once

// The omnibar's search mode: beginning it from the active tab, the search scope (current folder or
// entire index) and kind (file names or contents), the timing of the live search while the user
// types, the scope menu, Escape, the widening of the search box, and the search-box fields of the
// window view model. The search runs themselves are in app/input/search_run.h. UI thread only.
//
// A typical search: BeginOmnibarEdit, then (typing) EN_CHANGE → UpdateOmnibarSearchScope, then
// TickOmnibar runs the live search once the delay has passed, Enter runs the final search and
// FinishOmnibarSearchEdit ends the edit, whose end flushes the timers (FlushOmnibarTimers).

#include <cstdint>

namespace quorl {

class AppState;

namespace ui {
struct WindowViewModel;
}

// Enters search mode from the active tab's search state (or from the settings' defaults), or, when
// already searching, focuses the EDIT and selects its text.
void BeginOmnibarEdit(AppState& state);

// The prompt inside the empty EDIT: what a file-name or a content search looks for. It stays while
// the EDIT has the focus.
void SetOmnibarSearchCue(AppState& state);

// Enters search mode and puts the caret under client point (x, y) of the main window.
void ActivateOmnibarAt(AppState& state, int x, int y);

// Called on every text change: keeps the scope and kind as the settings' defaults and schedules the
// live search (100 ms, 150 ms for contents, after the last change).
void UpdateOmnibarSearchScope(AppState& state);

// Searches file contents (`content`) or file names; begins search mode first when not searching.
void SetOmnibarContentSearch(AppState& state, bool content);

// The scope menu: the current folder (only with a folder to search in), the entire index, or a
// chosen folder.
void ShowOmnibarScopeMenu(AppState& state);

// Escape in search mode: the first one undoes the typing, a second one leaves the search.
void RevertOmnibarEdit(AppState& state);

// Leaves search mode and the search: a search tab goes back to the folder it searched from.
void CancelOmnibarSearch(AppState& state);

// Ends the edit after a search ran in a search tab; `moveToResults` gives the first result the
// keyboard.
void FinishOmnibarSearchEdit(AppState& state, bool moveToResults);

// Runs the due live search and records the due history entry at once; called when the edit ends.
void FlushOmnibarTimers(AppState& state);

// Copies the omnibar's text and scope into the active tab's search state.
void StoreOmnibarStateInTab(AppState& state);

// The main timer's omnibar work at tick count `now`: the pending options menu, the content status
// refresh, the live search and history entry that are due, and the search box's animation. True
// when the window needs a repaint.
bool TickOmnibar(AppState& state, uint64_t now);

// The renderer's requested search-box width: wide while searching, less wide in a search tab.
void UpdateSearchBoxWidth(AppState& state);

// The view model's search-box fields.
void FillSearchBoxView(AppState& state, ui::WindowViewModel& view);

}  // namespace quorl

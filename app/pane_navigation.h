#pragma once

// Loading locations into panes and reloading the panes that show a location. Everything here runs
// on the UI thread and takes the window's state first.

#include <string>

#include "app/active_tab.h"
#include "app/window_tabs.h"

namespace quorl {

class AppState;

// Starts loading a location into a pane. Modes: 0 a new navigation, 1 a restored or launched
// location, 2 a history move or reload, 3 a reload after an operation. A folder path is taken in
// its extended-length form; one that cannot be normalised leaves the pane where it is and shows
// "Could not open" in its banner. The pane drops its old search request, takes the location, is
// marked loading and, for a folder or This PC (the empty path), gets the generation of a new
// listing request of the worker pool. A listing of the same folder stays on screen while the new
// one loads; a listing of another folder is removed.
void LoadTabLocation(AppState& state, app::Tab& pane, const std::wstring& location, int mode);

// Reloads every pane of the window that shows the path (compared exactly after normalising it).
// Reasons: 0 explicit, 1 background, 2 shell notification, 3 operation completed, 4 file change.
// Panes with equal sort share one new request; a pane that has a listing keeps it on screen and
// is not marked loading.
void ReloadTabsShowing(AppState& state, const std::wstring& path, int reason);

// Reloads the active pane's location (mode as for LoadTabLocation).
void ReloadActiveTab(AppState& state, int mode);

// Forgets the pane's outstanding listing request in the worker pool unless another pane of the
// window with a folder path waits for the same generation.
void CancelPaneListingRequest(AppState& state, const app::Tab& pane);

// Points a pane at a resolved location before it is loaded: the request and the search it waited
// for are given up, the caret is cleared and the pane counts as loading; a folder (not a "quorl:"
// location, whose loader sets them) also loses the title, banner and offline mark of the old one.
void PointPaneAtLocation(AppState& state, app::Tab& pane, const std::wstring& target);

// Moves the active pane to a location as a user's navigation: history, load, recent locations.
void NavigateTo(AppState& state, const std::wstring& location);
// History and parent moves of the active pane.
void GoBack(AppState& state);
void GoForward(AppState& state);
void GoUp(AppState& state);
// After the window's tabs or panes changed: every folder shown is loaded and fresh.
void ResumeShownFolders(AppState& state);
// Puts a name into the pane's pending selection and selects it now when the listing holds it
// (a folder row for the first, any visible row for the second).
void SelectChildAfterNavigation(AppState& state, app::Tab& pane, const std::wstring& name);
void SelectNameInTab(AppState& state, app::Tab& pane, const std::wstring& name);

}  // namespace quorl

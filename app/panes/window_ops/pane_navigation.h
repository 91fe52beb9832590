#pragma once

// Loading locations into panes and reloading the panes that show a location. Everything here runs
// on the UI thread and takes the window's state first.

#include <cstdint>
#include <memory>
#include <string>

#include "app/panes/window_ops/active_tab.h"
#include "app/panes/window_tabs.h"
#include "fs/sort_listing.h"

namespace quorl {

class AppState;

// Starts loading a location into a pane. Modes: 0 an ordinary load; 1 a restoring load, which
// keeps the pane's own view mode and stores it as the folder's view default when the folder has
// none; 2 a history move, which first tries to bring back the content results kept for the
// location. Any other mode loads as 0. A folder path is taken in its extended-length form; one that
// cannot be normalised leaves the pane where it is and shows "Could not open" in its banner. The
// pane drops its old request and search, takes the location with its folder's view, sort and group
// defaults, shows a cached listing of it at once when there is one (fresh, else stale, else the
// network snapshot) and waits for a listing request of the worker pool, which it shares with
// another pane of the window that waits for the same folder, sort and effective grouping.
void LoadTabLocation(AppState& state, app::Tab& pane, const std::wstring& location, int mode);

// Says in the pane's banner that the rows on screen are the network snapshot of the folder, kept
// since `snapshot_time` (seconds since 1970 UTC, 0 when unknown), while the folder is read again.
void ShowSnapshotBanner(app::Tab& pane, uint64_t snapshot_time);

// Reloads every pane of the window that shows the path (compared exactly after normalising it).
// Reasons: 0 explicit, 1 background, 2 shell notification, 3 operation completed, 4 file change.
// Every reason but 0 merges the next listing into the shown one (unless the pane already waits for
// one); every reason remembers the selection by name. Panes with equal sort and grouping share one
// new request; a pane that has a listing keeps it on screen and is not marked loading.
void ReloadTabsShowing(AppState& state, const std::wstring& path, int reason);

// Reloads the active pane's location for the reason (as for ReloadTabsShowing).
void ReloadActiveTab(AppState& state, int reason);

// Lets a content-result or search pane fetch further rows when its view nears the end. Result
// panes are not paged yet, so a plain folder and every other pane have nothing to fetch.
void RefreshActiveTab(AppState& state);

// Forgets the pane's outstanding listing request in the worker pool, unless another pane of the
// window with a folder path, or a column of a column view, waits for the same generation. Of the
// "quorl:" locations only tags, starred and recent items are listed by the pool.
void CancelPaneListingRequest(AppState& state, const app::Tab& pane);

// Points a pane at a resolved location before it is loaded: the request and the search it waited
// for are given up, the caret is cleared and the pane counts as loading; a folder (not a "quorl:"
// location, whose loader sets them) also loses the title, banner and offline mark of the old one.
void PointPaneAtLocation(AppState& state, app::Tab& pane, const std::wstring& target);

// The location a pane is moved to: "quorl:" locations as they are, folders in extended-length form.
// A non-empty path that cannot be normalised shows "Could not open" in the pane's banner, repaints
// and fails; the pane keeps its location.
bool ResolveNavigationTarget(AppState& state, app::Tab& pane, const std::wstring& requested, std::wstring& target);

// Moves the active pane to a location as a user's navigation: history, load, recent locations.
// Navigating to the current location does nothing.
void NavigateTo(AppState& state, const std::wstring& location);
// History and parent moves of the active pane. Going up from a drive root or a bare server goes to
// This PC; from a share root to its server; from the Recycle Bin to This PC; from another "quorl:"
// location it goes back when there is history.
void GoBack(AppState& state);
void GoForward(AppState& state);
void GoUp(AppState& state);
// After the window's tabs or panes changed: every folder the active layout tab shows is loaded and
// fresh, and the restored network panes that waited for their tab to be shown are loaded.
void ResumeShownFolders(AppState& state);
// Puts a name into the pane's pending selection and selects it now when the listing holds it
// (a folder row for the first, any visible row for the second; names ignore case).
void SelectChildAfterNavigation(AppState& state, app::Tab& pane, const std::wstring& name);
void SelectNameInTab(AppState& state, app::Tab& pane, const std::wstring& name);

// Publishes a new tag catalog snapshot for the listing workers when the places catalog changed
// since this window last published one, or none is published; true when it did.
bool PublishTagCatalogSnapshot(AppState& state);

// The folder sizes a size sort of the path needs: null unless the pane sorts by size and the path
// is a real folder. Records the map's fingerprint and the time it was taken in the pane.
std::shared_ptr<const app::FolderSizeMap> FolderSizesForSort(AppState& state, app::Tab& pane, const std::wstring& path);

// The window that waits for a request id: the window itself for 0 or when no window does.
AppState& FindWindowForRequest(AppState& state, uint64_t request_id);

// The split tree of the active layout tab, or an empty tree without one.
const app::PaneLayoutNode& ActiveTabLayoutRoot(const AppState& state);

}  // namespace quorl

#pragma once

// The program's own locations: views that are not folders of the file system (search results,
// recent changes, a tag's items, the Recycle Bin, settings pages, ...) are addressed by texts of
// the form "quorl:" kind [":" argument], which panes keep as their location like a path.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "app/panes/window_ops/network_probe_queue.h"
#include "app/panes/window_tabs.h"
#include "fs/path_forms.h"
#include "fs/work_item.h"
#include "index/query/folder_search_request.h"
// The form of these locations and its parser, ParseVirtualLocation, sit with the other path forms,
// so that the records and the drawing below the window can read a location without this header.
#include "fs/path_forms.h"

namespace quorl {

class AppState;

// Sets a pane up for a "quorl:" location: its title, view, listing and the request that fills it.
// Mode 1: the location is being restored (from a workspace or the session) rather than opened by
// the user; a restored search whose query needs the content search is shown stopped instead of run
// again, and a restored workspace location shows an empty listing and opens nothing. A workspace
// location opened by the user opens its workspace once the load has ended, never inside it.
void LoadVirtualLocation(AppState& state, app::Tab& pane, const std::wstring& location, int mode);

// Load every pane of this window that shows the recent items ("quorl:recent"), or the starred
// items ("quorl:starred"), again from its own location.
void RefreshRecentTabs(AppState& state);
void RefreshStarredTabs(AppState& state);
// Stars or unstars a path of kind 1 (file) or 2 (folder), reloads the starred views and repaints;
// true when the path is starred now. Empty paths and "quorl:" locations change nothing.
bool SetPathStarred(AppState& state, const std::wstring& path, int32_t kind);
// Turns the active folder pane's filter (the typed text while the filter edit is open) into a
// search of that folder and its subfolders, and clears the filter; nothing without a text or in a
// "quorl:" location.
void SearchFilterInFolder(AppState& state);

// Whether the pane shows a location of kind "settings"; false for null.
bool IsSettingsTab(const app::Tab* pane);
// Whether the pane shows a search ("quorl:search:"); false for null.
bool IsSearchTab(const app::Tab* pane);

// Whether a listing result answers the Recycle Bin location.
bool IsRecycleResult(const app::WorkResult& result);

// Shows a settings page (0 to 6, clamped) in the window's settings tab: an existing one is
// activated and its location replaced without a history entry, else a new tab opens.
void OpenSettingsPage(AppState& state, int32_t page);

// Opens a workspace of the places catalog for a user's action: its root in a tab, its layout
// preset and its pane paths. An index outside the list does nothing. A call that arrives while a
// workspace opens, or while a location loads, is put off and runs once afterwards (through a
// posted AppMessage::OpenDeferredWorkspace); pane paths and roots that are themselves workspace
// locations are never followed.
void OpenWorkspace(AppState& state, int32_t index);
// Runs a workspace open that was put off; nothing when none waits.
void RunDeferredWorkspaceOpen(AppState& state);

// Runs a saved search of the window's list in a pane; an index outside the list shows that the
// entry is gone.
void RunSavedSearch(AppState& state, app::Tab& pane, uint64_t index);
// The name-search request of a pane for a search text, asking for results from `offset` on.
FolderSearchRequest BuildPaneNameQuery(const app::Tab& pane, const std::wstring& text, uint64_t offset);

// Reachability probes for every saved network place of the places catalog.
void ProbeNetworkPlaces(AppState& state);
void ProbeNetworkPlacesWith(AppState& state, const NetworkProbeStarter& start);

// Hands a file and its parameters to the shell's "open" verb; returns the shell's result code
// (above 32 on success).
using ShellOpenCall = std::function<intptr_t(const std::wstring& file, const std::wstring& parameters)>;

// A click on a button of a pane's information banner (element 39) with its command number: 1, 3,
// 4 and 5 reload the active pane's location, 2 goes up, 8 dismisses the banner, 9 opens the
// system's network settings; every other number only repaints. False for any other element.
bool HandleNetworkBannerCommand(AppState& state, int32_t element, int32_t command);
bool HandleNetworkBannerCommandWith(AppState& state, int32_t element, int32_t command, const ShellOpenCall& open);

}  // namespace quorl

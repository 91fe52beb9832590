#pragma once

// The commands that act on what the user selected or points at in a pane: opening the selection
// (double click, Enter), opening locations in tabs, comparing two selected folders side by side,
// and copying or moving the selection into a folder or into the window's target pane; with the
// small queries that menus need and the flash of a layout tab. They decide between navigating and
// handing an item to the shell, whose opens run on the operation manager's shell-open thread. UI
// thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "app/panes/window_tabs.h"

namespace quorl {

class AppState;

// Opens the active pane's selection: a single folder (or a link to one) is navigated into, files
// are handed to the shell and noted as recent files; several rows open their files only. In the
// Recycle Bin the selected items are restored instead.
void OpenSelected(AppState& state);

// Activates the tab that shows the path, else opens it in a new layout tab.
void OpenInTab(AppState& state, const std::wstring& path);

// Opens the path in a new layout tab behind the current one without leaving it; tabs opened one
// after another from the same tab line up in that order. A tab that shows the path already is
// flashed instead.
void OpenInBackgroundTab(AppState& state, const std::wstring& path);

// Where a new tab opens: the home folder when the settings ask for it; else the active pane's
// location (not a settings page), the most recent folder, or "C:\".
std::wstring NewTabDefaultLocation(const AppState& state);

// Opens the default location in a new tab; an empty one (a home folder not set) shows This PC.
void OpenDefaultNewTab(AppState& state);

// The full paths of exactly two selected folders of the pane that can be compared; else empty.
std::vector<std::wstring> SelectedFolderPair(const app::Tab& pane);

// Shows the two selected folders side by side in a two-pane layout with the folder compare on.
void CompareSelectedFolders(AppState& state);

// Copies or moves the active pane's selection into the folder through one file-operation request.
// Refused silently without a selection the traits allow, or for a "quorl:" or server-only
// destination. A move clears the window's cut marks.
void TransferSelectionToFolder(AppState& state, const std::wstring& destination, bool move);

// As TransferSelectionToFolder into the folder of the window's target pane; nothing when the
// target is the active pane or its folder cannot take files.
void TransferToTarget(AppState& state, bool move);

// Makes the active pane the window's target pane.
void MarkActivePaneAsTarget(AppState& state);

// The folder that the folder commands of a context menu act on. For the background: the pane's
// folder when it shows a real one. For the selection: the one selected row when it is a folder (its
// own path in mixed listings, else the pane's folder and its name) or a link to a folder; empty for
// anything else, for a deleted row, and for a "quorl:" location.
std::wstring ContextFolderPath(const app::Tab& pane, bool for_background);

// The folder that folder commands apply to in the active pane: the single selected row's path when
// it is a folder, else the pane's location when it is no "quorl:" location, else empty.
std::wstring TargetFolderPath(const AppState& state);

// The root of the active workspace, else the working copy that holds the active pane's folder (as
// its listing found it), else that folder; empty when there is none. Makes no file-system call.
std::wstring CurrentProjectRoot(const AppState& state);

// The folders that the other registered windows show in their active panes and active layout tabs,
// at most 32, none twice and never the calling window's active folder (letter case ignored).
std::vector<std::wstring> OtherWindowFolders(const AppState& state);

// Whether a layout tab of the window shows the path.
bool IsPathShownInTab(const AppState& state, const std::wstring& path);

// How brightly the layout tab flashes at the tick: two pulses over 900 ms, 0 for any other tab.
float TabFlashIntensity(const AppState& state, const app::LayoutTab& tab, uint64_t now);

// Whether a flash runs, also on the call that ends it once more than 899 ms have passed.
bool TickTabFlash(AppState& state, uint64_t now);

}  // namespace quorl

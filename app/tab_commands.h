#pragma once

// Commands on a window's tab strip that other windows and outside requests use: finding and
// activating the tab that shows a path, opening a new tab, starting the window over with one tab,
// and moving a layout tab from one window to another. UI thread only; every command that changes
// what is shown repaints the window.

#include <cstddef>
#include <cstdint>
#include <string>

#include "app/window_tabs.h"

namespace quorl {

class AppState;

// The title of the window's active layout tab (app::LayoutTabTitle); empty without one. The
// routing's notice and the closed-window list name a window by it.
std::wstring ActiveTabTitle(const AppState& state);

// The index of the first layout tab with a pane at the path (both brought to their extended form,
// ASCII letters compared without case), or -1; -1 also for an empty path and a "quorl:" location.
// `pane`, when given, receives the pane found.
int32_t FindTabShowing(const AppState& state, const std::wstring& path, app::Pane** pane = nullptr);

// Makes a layout tab the active one; nothing for an index outside the strip.
void ActivateTab(AppState& state, size_t index);

// Activates the tab that shows the path and focuses its pane; false when no tab shows it.
bool ActivateTabShowing(AppState& state, const std::wstring& path);

// Opens a location in a new layout tab at the end of the strip and makes it active; the empty path
// shows This PC.
void NewTab(AppState& state, const std::wstring& path);

// As NewTab, with "C:\" in place of an empty path.
void OpenInNewTab(AppState& state, const std::wstring& path);

// Starts the window over: every layout tab is closed and one tab loads the location (the empty
// path shows This PC).
void ResetToSingleTab(AppState& state, const std::wstring& path);

// Focuses a pane of the active layout tab; nothing for null or the active pane.
void SetActivePane(AppState& state, app::Pane* pane);

// Switches the active layout tab to a preset layout (0 to 4), adding panes at the focused pane's
// location when the preset needs more than the tab holds.
void SetSplitLayout(AppState& state, int32_t kind);

// Exchanges the two panes of a two-pane split.
void SwapSplitPanes(AppState& state);

// Closes a layout tab, or the window when it is the last tab and the settings say so.
void CloseTab(AppState& state, uint64_t index);

// Moves the layout tab at `index` of `source` into `target`'s strip at `position` (at most the
// target's tab count) and makes it the target's active tab. Refused when the windows are the same,
// the index names no tab, or the tab is the source's last one and `allow_last` is not set. The tab
// keeps its panes, their listings and their outstanding requests.
bool MoveTabToWindow(AppState& source, size_t index, AppState& target, size_t position, bool allow_last);

// Flashes the layout tab at the index: the tab and the tick are remembered for the tab strip to
// draw, and the window repaints. Nothing for an index outside the strip.
void FlashLayoutTab(AppState& state, uint64_t index);

}  // namespace quorl

#pragma once

// Commands on a window's tab strip that other windows and outside requests use: finding and
// activating the tab that shows a path, opening a new tab and starting the window over with one
// tab. UI thread only; every command that changes what is shown repaints the window. Moving tabs
// between windows is in app/panes/window_ops/tab_moves.h.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/panes/window_tabs.h"
#include "ui/view_model/hit_result.h"

namespace quorl {

class AppState;

// Whether the text names a tab of the window as the sidebar's tab rows do: "quorl:tab:" and then
// nothing but a decimal number as the run-time's unsigned conversion reads it (leading blanks and a
// sign allowed, the value wrapped to 32 bits), which goes to `number` when it is given.
// "quorl:tab:new" names no tab.
bool ParseTabItemId(std::wstring_view text, uint64_t* number);

// The title of the window's active layout tab (app::LayoutTabTitle); empty without one. The
// routing's notice and the closed-window list name a window by it.
std::wstring ActiveTabTitle(const AppState& state);

// The index of the first layout tab whose tree shows a pane at the path (both brought to their
// extended form, ASCII letters compared without case), or -1; -1 also for an empty path and a
// "quorl:" location. Panes that a tab holds but does not show are never found. `pane`, when
// given, receives the pane found.
int32_t FindTabShowing(const AppState& state, const std::wstring& path, app::Pane** pane = nullptr);

// Makes a layout tab the active one and loads or refreshes the folders it shows; an open omnibar
// edit closes first. Nothing for an index outside the strip.
void ActivateTab(AppState& state, size_t index);

// Activates the tab that shows the path, focuses its pane, notes the path as a recent folder and
// flashes the tab; false, changing nothing, when no tab shows it.
bool ActivateTabShowing(AppState& state, const std::wstring& path);

// Opens a location in a new layout tab at the end of the strip and makes it active; the empty path
// shows This PC.
void NewTab(AppState& state, const std::wstring& path);

// As NewTab, with "C:\" in place of an empty path; the path is also noted as a recent folder. A
// system network location that opens in Windows opens no tab.
void OpenInNewTab(AppState& state, const std::wstring& path);

// Starts the window over: every layout tab is closed and one tab loads the location (the empty
// path shows This PC).
void ResetToSingleTab(AppState& state, const std::wstring& path);

// Focuses a pane of the active layout tab: open edits close, the pane becomes the active one, its
// smooth scroll starts over from its offset, the watches follow, and a pane whose folder changed
// while it was not focused is refreshed. Nothing for null or the active pane.
void SetActivePane(AppState& state, app::Pane* pane);

// Switches the active layout tab to a preset layout (0 to 4), adding panes at the focused pane's
// location when the preset needs more than the tab holds. Panes the preset does not show stay in
// the tab, hidden, and come back with a larger preset. The settings page is shown alone only.
void SetSplitLayout(AppState& state, int32_t kind);

// Exchanges the two panes of a split of two leaves, with their places in the tab and the
// listings the folder compare was computed from; the focus stays on the same pane.
void SwapSplitPanes(AppState& state);

// Closes a layout tab, or the window when it is the last tab and the settings say so. Pinned tabs
// and the only tab stay.
void CloseTab(AppState& state, uint64_t index);

// Lets go of what the window keeps for a tab that is about to be destroyed: the live network
// searches of its panes stop, and no set or pointer of the window names its panes or the tab any
// more.
void ReleaseClosingTab(AppState& state, const app::LayoutTab& tab);

// Keyboard commands: the focus moves to the pane after the active one in the active layout tab's
// tree (wrapping; the second pane when the active one is not shown), and the active layout tab
// closes.
void FocusNextPane(AppState& state);
void CloseActiveTab(AppState& state);

// Remembers a left press on layout tab `index` and its message time, so that a double click can
// tell that both of its clicks hit the same tab.
void NoteTabPress(AppState& state, uint64_t index);

// A double click on a tab, or on a tab's sidebar entry, closes that tab when the settings ask for it
// and both clicks hit the same tab within the double-click time; true when it acted.
bool CloseTabOnDoubleClick(AppState& state, const ui::HitResult& hit);

// Marks a layout tab as flashed from now on, so that the tab strip highlights it for a moment; used
// to show that a path opened in the background is already shown there. Nothing for an index
// outside the strip.
void FlashLayoutTab(AppState& state, uint64_t index);

}  // namespace quorl

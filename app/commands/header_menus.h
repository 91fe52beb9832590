#pragma once

// The small popup menus of the window's other elements: a path segment of the address bar, the
// OneDrive node and the Recycle Bin entry of the sidebar, and the drop-downs of the split-layout and
// sort buttons, the pane header's "More" button and a search result's filter chips. Each runs the
// chosen entry itself. UI thread only.

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ui/popups/fluent_menu.h"

namespace quorl {

class AppState;

// The id of "Hide OneDrive in the sidebar", and the OneDrive section's bit of the hidden sections.
inline constexpr uint32_t kHideOneDriveCommand = 32400;
inline constexpr int32_t kOneDriveSectionBit = 0x40;

// The menu of a path segment: the folder entries of the sidebar (Copy, terminal and Properties only
// for a real folder). Nothing for an empty path.
void ShowPathSegmentMenu(AppState& state, const std::wstring& path, POINT screen);
// The menu of the sidebar's OneDrive node: the folder entries when the node has a path, then "Hide
// OneDrive in the sidebar".
void ShowOneDriveSidebarMenu(AppState& state, const std::wstring& path, POINT screen);
// Runs an entry of those folder menus on a path: 1 open, 3 copy as a file, 7 properties, 8 a
// terminal, 9 copy the path as text, 15 open in a new tab. Copy, properties and terminal need a real
// folder. The window repaints whatever the id.
void RunPathMenuCommand(AppState& state, const std::wstring& path, bool realFolder, int id);
// Open and Empty Recycle Bin; the latter while the bin is not known to be empty.
void ShowRecycleBinSidebarMenu(AppState& state, POINT screen);
// Under the split-layout button: the layouts, "Compare the two panes" (two panes only) and, while
// comparing, "Diff only".
void ShowLayoutMenu(AppState& state);
// The sort panel for a sortable location, else the sort entries under the sort button.
void ShowSortMenu(AppState& state);
// Under the pane header's "More" button: the view entries and "Keyboard shortcuts".
void ShowPaneMoreMenu(AppState& state, int32_t element_index);
// The options of search filter chip `filter` (0 type, 1 date, 2 size) under the chip's rectangle
// (screen pixels); the chosen option is written into the query and the pane searches again.
void ShowSearchFilterMenu(AppState& state, int32_t filter, const RECT& chip);

// The entries of those menus as they are offered now, for the menus themselves and for tests.
std::vector<ui::FluentMenuItem> LayoutMenuEntries(const AppState& state);

}  // namespace quorl

#pragma once

// The pointer on the layout tabs that the sidebar lists ("quorl:tab:<n>" items), and middle clicks
// anywhere in the window: activating, dragging, closing and opening the menu of a tab item, and
// opening a folder under the middle button in a tab. UI thread only.

#include <windows.h>

#include <cstdint>
#include <string>

namespace quorl {

class AppState;

namespace ui {
struct HitResult;
}

// A left press on a sidebar element: the title bar's sidebar toggle, the Tabs section's new-tab
// button and header, a tab item's close button, the new-tab item, or a tab item, which becomes the
// active tab and may be dragged from (x, y) in client pixels. True when the element was one of
// these; the window is redrawn then.
bool HandleSidebarTabClick(AppState& state, HWND window, const ui::HitResult& hit, int x, int y);

// A middle release at (x, y): a title-bar tab, its close button or a sidebar tab item closes that
// tab. True when the point named a tab.
bool CloseTabOnMiddleClick(AppState& state, HWND window, int x, int y);

// A middle release at (x, y) that closed no tab: a folder row, a breadcrumb segment or a sidebar
// item opens in a background tab, with Ctrl in the tab that shows it (or a new one, activated).
// True when a path was opened.
bool OpenElementInTab(AppState& state, HWND window, int x, int y);

// A right release on a sidebar element at `screen`: a tab item opens the tab menu of its tab. True
// when the element needs no other menu (tab items, the new-tab item, the Tabs section's header).
bool ShowSidebarTabMenu(AppState& state, const ui::HitResult& hit, POINT screen);

// While a tab item is dragged, with the pointer at client y: the insertion index among the Tabs
// section's tab items and the line that shows it. False when the dragged item is no tab item.
bool TrackSidebarTabDrag(AppState& state, float y);

// Moves the tab of a "quorl:tab:<n>" item so that it lands before the tab at `index` as the list
// was shown during the drag (the dragged tab counted once). Groups are kept together, groups no tab
// carries any more are dropped, and no tab slides. True when the strip changed.
bool MoveTabByItemId(AppState& state, const std::wstring& item, int32_t index);

}  // namespace quorl

#pragma once

// Tearing a tab out of its window with the pointer. In a window of two or more tabs a tab pulled
// up or down out of the title-bar strip becomes the only tab of a new window that follows the
// pointer; a window of one tab follows the pointer itself once its tab is dragged; and a pane of a
// split layout dragged by its header becomes a tab of its own and is torn off like a tab. The
// window that moves is then run by RunTabDrag (AppMessage::TabDragDrop). UI thread only.

#include <windows.h>

#include <cstdint>

namespace quorl {

class AppState;

namespace ui {
struct HitResult;
}

// On every left button press at client point (x, y): a press on the header of a pane of a split
// layout arms the pane's drag, with the pane and the press point; any other press disarms it.
void ArmPaneDrag(AppState& state, const ui::HitResult& hit, int x, int y);

// On a mouse move to client point (x, y) while a pane's drag is armed: once the pointer has left
// the system's drag rectangle around the press, the pane becomes a tab of its own right of the
// active tab and is torn off into a new window, with the place it stood kept for Esc; the tab that
// held it is active again. A released button disarms the drag. True when the move was taken.
bool TryPaneTearOff(AppState& state, int x, int y);

// On a mouse move to client point (x, y) while a tab of the strip is pressed or dragged (not a
// group's chip): with one tab, a move by the system's drag distance makes the window follow the
// pointer (AppMessage::TabDragDrop posted to itself); with two or more, a pull of 24 DIP up or down
// tears the pressed tab off into a new window. Sideways movement alone never tears a tab off. True
// when the move was taken; false while the button is up, so that the strip ends its press.
bool TryTabTearOff(AppState& state, int x, int y);

// Makes the new window for tab `index` of the window: as large as the window (its restored size
// when it is maximized), placed so that client point `grab` of the new window lies under the
// pointer. The new window takes the tab over while it is created and is sent
// AppMessage::TabDragDrop with this window and the index; the drag record keeps it as the torn
// window with the pointer's offset from its corner. The new window, or null when none was made
// (the tab then stays here).
HWND TearOffTab(AppState& state, uint64_t index, POINT grab);

}  // namespace quorl

#pragma once

// The auto-scroll of a drag of list rows. The drag code runs timer 0x4D51 on the main window while
// rows are dragged near an edge of a list.

#include <windows.h>

namespace quorl {

class AppState;

inline constexpr UINT_PTR kListDragScrollTimerId = 0x4D51;

// One step of timer 0x4D51: while a list drag is active and the left button is held, it keeps the
// window animating; otherwise it kills the timer.
void AutoScrollStep(AppState& state, HWND window);

}  // namespace quorl

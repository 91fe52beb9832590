#pragma once

// The timer of a list's auto-scroll: timer 0x4D51 runs on the main window while a marquee drag
// holds the pointer at or beyond an edge of the list.

#include <windows.h>

namespace quorl {

class AppState;

inline constexpr UINT_PTR kListDragScrollTimerId = 0x4D51;

// One step of timer 0x4D51: while a marquee is active over the active pane and the left button is
// held, it keeps the frames coming (the frame tick scrolls); otherwise it stops the timer.
void AutoScrollStep(AppState& state, HWND window);

}  // namespace quorl

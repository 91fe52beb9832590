#pragma once

// What a pointer that moves without dragging anything changes, leaving the window, and the wheel.

#include <windows.h>

#include "ui/view_model/hit_result.h"

namespace quorl {

class AppState;

// The element under a client point, hit-tested on a view model built for this question (one that
// starts no background request), so that what is hit is what the frame drew.
ui::HitResult HitTestClientPoint(AppState& state, int x, int y);

// The element under the pointer while it is over the window in its client part (`client`) or in
// its frame, with the client point in `point`; None elsewhere. A leave notice of one part arrives
// after the pointer crossed into the other, where what it is over now stays hovered.
ui::HitResult HitInWindowPart(AppState& state, HWND window, bool client, POINT* point);

// The start of every pointer move, before any drag sees it: the point is remembered.
void BeginPointerMove(AppState& state, HWND window, int x, int y);

// The hover stage of a move that no press or drag took.
void HoverOnPointerMove(AppState& state, HWND window, int x, int y);

// The frame tick's step of the scroll bar that widens while the pointer is over the panes' right
// edge.
void StepScrollbarStrip(AppState& state);

// True while the widening scroll bar still moves.
bool PointerAnimating(const AppState& state);

LRESULT HandleMouseWheel(AppState& state, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT HandleMouseLeave(AppState& state, HWND window, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace quorl

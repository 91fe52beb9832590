#pragma once

// Turns a hit-test result into the window's hover state, and refreshes that state from the cursor
// when the content moved under a resting pointer (a wheel turn, a smooth scroll, an auto-scroll).

#include <windows.h>

#include "ui/view_model/hit_result.h"

namespace quorl {

class AppState;

// The cursor functions a refresh uses, so that a caller can supply its own: the cursor position in
// screen coordinates, the window at a screen point, the conversion to client coordinates and the
// window that holds the capture.
struct CursorServices {
    BOOL(WINAPI* getCursorPos)(LPPOINT) = nullptr;
    HWND(WINAPI* windowFromPoint)(POINT) = nullptr;
    BOOL(WINAPI* screenToClient)(HWND, LPPOINT) = nullptr;
    HWND(WINAPI* getCapture)() = nullptr;
};

// The system's own cursor functions.
const CursorServices& SystemCursorServices();

// Stores the hit as the hovered element and the cursor as the last point; true when anything that
// is drawn changed.
bool ApplyHover(AppState& state, const ui::HitResult& hit, POINT cursor);

// Hit-tests the cursor position again, unless a press or drag holds the pointer; true when the
// hover changed.
bool RefreshHoverFromCursor(AppState& state, const CursorServices& services);

}  // namespace quorl

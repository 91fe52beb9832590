#pragma once

// A main window's client area as its input handlers use it: the width in pixels that the strip and
// sidebar geometry is laid out in, and the mouse capture.

#include <windows.h>

#include "app/window/app_state.h"

namespace quorl {

// The client width of `window`; the compositor's width when the window has none to tell (not made
// yet, or gone).
inline float ClientWidthOf(const AppState& state, HWND window) {
    RECT client{};
    if (window != nullptr && GetClientRect(window, &client)) return static_cast<float>(client.right - client.left);
    return static_cast<float>(state.compositor.width);
}

inline float ClientWidthOf(const AppState& state) { return ClientWidthOf(state, state.hwnd); }

// Lets the mouse go when `window` holds it; another window's capture is left alone.
inline void ReleaseCaptureOf(HWND window) {
    if (window != nullptr && GetCapture() == window) ReleaseCapture();
}

}  // namespace quorl

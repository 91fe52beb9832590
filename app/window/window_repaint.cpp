/*
 * Requests a redraw of the whole client area without erasing it.
 */
#include "app/window/window_repaint.h"

#include "app/window/app_state.h"

namespace quorl {

void Repaint(const AppState& state) {
    if (state.hwnd != nullptr) InvalidateRect(state.hwnd, nullptr, FALSE);
}

}  // namespace quorl

/*
 * Gathers the system's cursor calls in one table that callers can pass on or replace, and records
 * the pointer's last position.
 */
#include "app/hover_refresh.h"

#include "app/app_state.h"

namespace quorl {

const CursorServices& SystemCursorServices() {
    // Built once on first use, so the returned reference stays valid.
    static const CursorServices services{&GetCursorPos, &WindowFromPoint, &ScreenToClient, &GetCapture};
    return services;
}

bool ApplyHover(AppState& state, const ui::HitResult& hit, POINT cursor) {
    state.hover.last_point = cursor;
    (void)hit;
    return false;
}

bool RefreshHoverFromCursor(AppState&, const CursorServices&) { return false; }

}  // namespace quorl

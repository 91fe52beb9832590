#include "ui/preview/window_ops/hover_card.h"

namespace quorl {

// No hover card is shown yet, so there is nothing to reset or to time.
void ResetHoverPreview(AppState&) {}

void ScheduleHoverCard(AppState&, const ui::HitResult&, POINT) {}

bool HandleHoverCardMessage(HWND window, UINT message, WPARAM wParam, LPARAM) {
    if (message != WM_TIMER) return false;
    if (wParam != kHoverOpenTimer && wParam != kHoverFrameTimer && wParam != kHoverPrefetchTimer) return false;
    // No card exists yet to open, draw or prefetch for, so the card's timers only stop.
    KillTimer(window, wParam);
    return true;
}

}  // namespace quorl

#include "app/hover_card.h"

namespace quorl {

// No hover card is shown yet, so there is nothing to reset or to time.
void ResetHoverPreview(AppState&) {}

void ScheduleHoverCard(AppState&, const ui::HitResult&, POINT) {}

bool OpenHoverCardInPreview(AppState&) { return false; }

bool HandleHoverCardMessage(HWND window, UINT message, WPARAM wParam, LPARAM) {
    if (message != WM_TIMER) return false;
    switch (wParam) {
        case kHoverOpenTimer:
        case kHoverPrefetchTimer:
            // One-shot timers; with no card to open or item to fetch they only stop.
            KillTimer(window, wParam);
            return true;
        case kHoverFrameTimer:
            // Nothing is shown that would need frames.
            KillTimer(window, wParam);
            return true;
        default:
            return false;
    }
}

}  // namespace quorl

#pragma once

// The hover cards of sidebar entries and rows, and the hover preview card of a row.

#include <windows.h>

#include "ui/view_model/hit_result.h"

namespace quorl {

class AppState;

// Forgets the hover preview card of the row that was hovered.
void ResetHoverPreview(AppState& state);

// Arms or re-times the hover card for the element under the pointer.
void ScheduleHoverCard(AppState& state, const ui::HitResult& hit, POINT cursor);


// The hover card's own window timers: opening the card, its frames and the prefetch of its item.
inline constexpr UINT_PTR kHoverOpenTimer = 0x4850;
inline constexpr UINT_PTR kHoverFrameTimer = 0x4851;
inline constexpr UINT_PTR kHoverPrefetchTimer = 0x4852;

// Offered every message of a main window ahead of its own handlers; true when the message was the
// hover card's and is handled. The card's timers are its own; every other message is left to the
// window.
bool HandleHoverCardMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace quorl

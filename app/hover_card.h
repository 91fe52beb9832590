#pragma once

// The hover cards of sidebar entries and rows, and the hover preview card of a row.

#include <windows.h>

#include "ui/hit_result.h"

namespace quorl {

class AppState;

// Forgets the hover preview card of the row that was hovered.
void ResetHoverPreview(AppState& state);

// Arms or re-times the hover card for the element under the pointer.
void ScheduleHoverCard(AppState& state, const ui::HitResult& hit, POINT cursor);

// When a hover card is shown: its row becomes the only selection of its pane (which becomes
// active), is scrolled into view and opens in quick preview. False when no card is shown.
bool OpenHoverCardInPreview(AppState& state);

}  // namespace quorl

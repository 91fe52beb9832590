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

}  // namespace quorl

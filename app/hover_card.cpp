#include "app/hover_card.h"

namespace quorl {

// No hover card is shown yet, so there is nothing to reset or to time.
void ResetHoverPreview(AppState&) {}

void ScheduleHoverCard(AppState&, const ui::HitResult&, POINT) {}

bool OpenHoverCardInPreview(AppState&) { return false; }

}  // namespace quorl

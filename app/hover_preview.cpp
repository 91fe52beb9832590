#include "app/hover_preview.h"

#include "app/app_state.h"

namespace quorl {

// Hover cards are not shown yet, so there is none to open.
bool OpenHoverCardInPreview(AppState&) { return false; }

}  // namespace quorl

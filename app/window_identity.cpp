#include "app/window_identity.h"

namespace quorl {

// The title bar shows no identity chip yet, so nothing is ever pressed on it.
bool HandleWindowIdentityPress(AppState&, const ui::HitResult&, POINT) { return false; }

bool HandleWindowIdentityDoubleClick(AppState&, const ui::HitResult&, POINT) { return false; }

}  // namespace quorl

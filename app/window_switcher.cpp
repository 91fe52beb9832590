#include "app/window_switcher.h"

#include "app/app_state.h"

namespace quorl {

// The window switcher is not built yet; it takes no key.
bool HandleWindowSwitchKey(AppState&, LPARAM) { return false; }

}  // namespace quorl

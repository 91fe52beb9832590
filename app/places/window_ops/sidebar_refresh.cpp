#include "app/places/window_ops/sidebar_refresh.h"

#include "app/window/app_state.h"

namespace quorl {

void RequestSidebarRefresh(AppState& state) { state.shared.sidebarStale = true; }

}  // namespace quorl

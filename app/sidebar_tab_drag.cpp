/*
 * Both moves refuse every request, returning false with the state untouched.
 */
#include "app/sidebar_tab_drag.h"

namespace quorl {

bool DragSidebarTabEntry(AppState&, float) { return false; }

bool MoveTabByItemId(AppState&, const std::wstring&, int32_t) { return false; }

}  // namespace quorl

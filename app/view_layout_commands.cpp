#include "app/view_layout_commands.h"

#include "app/app_state.h"

namespace quorl {

// The column layout's keyboard walk is not built yet: the arrows always move the caret.
bool HandleColumnLayoutArrow(AppState&, bool) { return false; }

}  // namespace quorl

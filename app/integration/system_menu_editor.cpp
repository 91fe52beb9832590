#include "app/integration/system_menu_editor.h"

#include "app/window/app_state.h"

namespace quorl {

// The editor page takes no presses yet, so there is never one to cancel.
bool CancelSystemCtxPress(AppState&) { return false; }

}  // namespace quorl

/*
 * Picks the posting target afresh on each call; null when neither handle exists.
 */
#include "app/window/message_host.h"

#include "app/window/app_state.h"

namespace quorl {

HWND MessageHostWindow(const AppState& state) {
    return state.shared.hostWindow.hwnd != nullptr ? state.shared.hostWindow.hwnd : state.hwnd;
}

}  // namespace quorl

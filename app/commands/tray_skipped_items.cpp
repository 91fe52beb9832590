/*
 * Shows a toast with the number of tray items a transfer left out, put in place of "{n}" in the
 * localized message; a count of zero shows nothing.
 */
#include "app/commands/file_operation_commands.h"

#include "app/window/app_state.h"
#include "core/ui_language.h"

namespace quorl {

void ShowSkippedTrayItemsToast(AppState& state, uint64_t skipped) {
    if (skipped == 0) return;
    std::wstring message = ui::LocalizedString(2259);
    const size_t place = message.find(L"{n}");
    if (place != std::wstring::npos) message.replace(place, 3, std::to_wstring(skipped));
    state.toast.Show(state.hwnd, ui::LocalizedString(1103), std::move(message), false, 0);
}

}  // namespace quorl

/*
 * Shows a popup menu for a window at a screen point, with one entry that clears the window's own
 * name and one that toggles the window overview. The menu returns the id of the chosen entry,
 * which is acted on once it has closed.
 */
#include "app/window_identity.h"

#include <utility>
#include <vector>

#include "app/app_state.h"
#include "app/menu_commands.h"
#include "app/window_overview.h"
#include "core/ui_language.h"
#include "ui/fluent_menu.h"

namespace quorl {

// The title bar shows no identity chip yet, so nothing is ever pressed on it.
bool HandleWindowIdentityPress(AppState&, const ui::HitResult&, POINT) { return false; }

bool HandleWindowIdentityDoubleClick(AppState&, const ui::HitResult&, POINT) { return false; }

void ShowWindowIdentityMenu(AppState& state, POINT screen) {
    // EnsureFluentMenu must succeed before popupMenu is used below.
    if (state.hwnd == nullptr || !EnsureFluentMenu(state)) return;
    std::vector<ui::FluentMenuItem> entries;
    ui::FluentMenuItem automatic;
    automatic.id = 1;
    automatic.label = ui::LocalizedString(2604);
    automatic.icon = L"\uE72C";
    // Without a name of its own the window has nothing to clear.
    automatic.enabled = !state.windowName.empty();
    entries.push_back(std::move(automatic));
    ui::FluentMenuItem overview;
    overview.id = 2;
    overview.label = ui::LocalizedString(2609);
    overview.icon = L"\uE8A9";
    overview.detail = L"Ctrl+Shift+O";
    entries.push_back(std::move(overview));
    const uint32_t chosen = state.popupMenu->Popup(screen, std::move(entries));
    // Any result other than the two ids leaves the window unchanged.
    if (chosen == 2) {
        WindowOverview::Toggle(state);
    } else if (chosen == 1) {
        state.windowName.clear();
        InvalidateRect(state.hwnd, nullptr, FALSE);
    }
}

}  // namespace quorl

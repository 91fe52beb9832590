#include "app/pane_edits.h"

#include <utility>
#include <vector>

#include "app/app_state.h"
#include "app/menu_commands.h"
#include "app/pane_scroll.h"
#include "core/ui_language.h"
#include "fs/path_forms.h"
#include "ui/address_bar_layout.h"
#include "ui/fluent_menu.h"

namespace quorl {

// Without edit controls there is no typed text to navigate to, rename with or filter by, so
// committing and discarding close the edit alike.

void EndOmnibarEdit(AppState& state, [[maybe_unused]] bool commit) { state.omnibarEditOpen = false; }

void EndRenameEdit(AppState& state, [[maybe_unused]] bool commit) { state.renameEditOpen = false; }

void EndFilterEdit(AppState& state, [[maybe_unused]] bool commit) { state.filterEditOpen = false; }

void BeginOmnibarEdit(AppState&) {}

void BeginFilterEdit(AppState&, bool) {}

void ShowRenameOverlay(AppState&, int32_t) {}

void BeginTagRenameEdit(AppState&, const std::wstring&) {}

void EndTagRenameEdit(AppState&, bool) {}

void PlaceRenameEdit(AppState&) {}

void CancelAddressEditOnPress(AppState&, int, int) {}

// Without the edit control there is no caret to place; the search starts all the same.
void ActivateOmnibarAt(AppState& state, int, int) { BeginOmnibarEdit(state); }

void ShowOmnibarScopeMenu(AppState& state) {
    if (!state.omnibarEditOpen || !EnsureFluentMenu(state)) return;
    const app::Tab* tab = state.activePane;
    const bool has_folder = tab != nullptr && !tab->path.empty() && !fs::IsVirtualPath(tab->path);
    std::vector<ui::FluentMenuItem> entries(3);
    entries[0].id = 1;
    entries[0].label = ui::LocalizedString(1389);
    entries[0].enabled = has_folder;
    entries[0].isChecked = entries[0].dot = state.omnibarScopeCurrent;
    entries[0].markerColumn = true;
    entries[1].id = 2;
    entries[1].label = ui::LocalizedString(1388);
    entries[1].isChecked = entries[1].dot = !state.omnibarScopeCurrent;
    entries[1].markerColumn = true;
    entries[2].id = 3;
    entries[2].label = ui::LocalizedString(1833);

    // Below the scope chip, the menu's shadow margin taken off.
    RECT client{};
    if (state.hwnd != nullptr) GetClientRect(state.hwnd, &client);
    const ui::AddressBarLayout layout =
        ui::LayoutAddressBar(state.renderer.SearchBoxRect(static_cast<float>(client.right)), state.dpiScale);
    POINT anchor{static_cast<LONG>(layout.scope.left), static_cast<LONG>(layout.scope.bottom)};
    if (state.hwnd != nullptr) ClientToScreen(state.hwnd, &anchor);
    anchor.x -= 20;
    anchor.y -= 20 - static_cast<LONG>(4.0f * state.dpiScale);

    const uint32_t chosen = state.popupMenu->Popup(anchor, std::move(entries));
    // Choosing a folder of its own needs the folder picker, which is not built yet.
    if (chosen == 1 || chosen == 2) state.omnibarScopeCurrent = chosen == 1;
    if (state.hwnd != nullptr) InvalidateRect(state.hwnd, nullptr, FALSE);
}

void SetOmnibarContentSearch(AppState& state, bool content) {
    if (!state.omnibarEditOpen) BeginOmnibarEdit(state);
    if (state.omnibarContentSearch == content) return;
    state.omnibarContentSearch = content;
    if (state.hwnd != nullptr) InvalidateRect(state.hwnd, nullptr, FALSE);
}

void CancelOmnibarSearch(AppState& state) {
    EndOmnibarEdit(state, false);
    if (state.hwnd != nullptr) InvalidateRect(state.hwnd, nullptr, FALSE);
}

void ClearFilter(AppState& state) {
    if (state.filterEditOpen) EndFilterEdit(state, false);
    StopSmoothScroll(state);
    if (app::Tab* tab = state.activePane) {
        tab->filter_text.clear();
        tab->scroll_y = 0.0;
        state.smoothScroll.targetY = 0.0;
    }
    if (state.hwnd != nullptr) {
        SetFocus(state.hwnd);
        InvalidateRect(state.hwnd, nullptr, FALSE);
    }
}

}  // namespace quorl

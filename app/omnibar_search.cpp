/*
 * Keeps the omnibar's search switches (searching, content search, scope) in the window state and
 * passes them to the renderer width and the view model. Changing a switch here only stores it and
 * asks for a repaint. The scope menu is the one interactive path: it builds three entries, waits
 * for a choice and writes the scope back. Beginning an edit, the timers and storing state in a tab
 * do nothing.
 */
#include "app/omnibar_search.h"

#include <utility>
#include <vector>

#include "app/app_state.h"
#include "app/menu_commands.h"
#include "core/ui_language.h"
#include "fs/path_forms.h"
#include "ui/address_bar_layout.h"
#include "ui/fluent_menu.h"
#include "app/omnibar_edit.h"
#include "app/toolbar_commands.h"
#include "app/virtual_location.h"
#include "ui/window_view_model.h"

namespace quorl {

void BeginOmnibarEdit(AppState&) {}

void ActivateOmnibarAt(AppState& state, int, int) { BeginOmnibarEdit(state); }

void UpdateOmnibarSearchScope(AppState&) {}

void SetOmnibarContentSearch(AppState& state, bool content) {
    if (!state.omnibar.searching) BeginOmnibarEdit(state);
    // The repaint is skipped when the mode stays the same; the new mode is stored even if no
    // search is running.
    if (state.omnibar.contentSearch == content) return;
    state.omnibar.contentSearch = content;
    if (state.hwnd != nullptr) InvalidateRect(state.hwnd, nullptr, FALSE);
}

void ShowOmnibarScopeMenu(AppState& state) {
    // The searching test comes first, so no popup menu is created outside a search; past this line
    // popupMenu is not null.
    if (!state.omnibar.searching || !EnsureFluentMenu(state)) return;
    const app::Tab* tab = state.activePane;
    // The current-folder entry needs a real folder: without a pane, with an empty path or on a
    // virtual path it is shown but disabled.
    const bool has_folder = tab != nullptr && !tab->path.empty() && !fs::IsVirtualPath(tab->path);
    std::vector<ui::FluentMenuItem> entries(3);
    entries[0].id = 1;
    entries[0].label = ui::LocalizedString(1389);
    entries[0].enabled = has_folder;
    entries[0].isChecked = entries[0].dot = state.omnibar.scopeIsCurrentFolder;
    entries[0].markerColumn = true;
    entries[1].id = 2;
    entries[1].label = ui::LocalizedString(1388);
    entries[1].isChecked = entries[1].dot = !state.omnibar.scopeIsCurrentFolder;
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
    // The 20 pixels are not scaled but the gap of 4 is: at dpiScale 1.5 the anchor goes up by 20 -
    // 6 = 14 pixels and left by 20.
    anchor.x -= 20;
    anchor.y -= 20 - static_cast<LONG>(4.0f * state.dpiScale);

    // The entries are moved away here and must not be read afterwards. A result other than 1 or 2
    // leaves the scope as it was.
    const uint32_t chosen = state.popupMenu->Popup(anchor, std::move(entries));
    // Choosing a folder of its own needs the folder picker, which is not built yet.
    if (chosen == 1 || chosen == 2) state.omnibar.scopeIsCurrentFolder = chosen == 1;
    if (state.hwnd != nullptr) InvalidateRect(state.hwnd, nullptr, FALSE);
}

void RevertOmnibarEdit(AppState& state) { CancelOmnibarSearch(state); }

void CancelOmnibarSearch(AppState& state) {
    // Only the shown and searching flags are cleared; the content and scope switches keep their
    // values for the next search.
    EndOmnibarEdit(state, false);
    if (state.hwnd != nullptr) InvalidateRect(state.hwnd, nullptr, FALSE);
}

void FinishOmnibarSearchEdit(AppState&, bool) {}

void FlushOmnibarTimers(AppState&) {}

void StoreOmnibarStateInTab(AppState&) {}

bool TickOmnibar(AppState&, uint64_t) { return false; }

void UpdateSearchBoxWidth(AppState& state) {
    // A running search wins over a search tab, so a search on such a tab gets 520 rather than 360.
    // The width is stored, so it has to be set again after either condition changes.
    state.renderer.wideSearchWidthDip =
        state.omnibar.searching ? 520.0f : IsSearchTab(state.activePane) ? 360.0f : 0.0f;
}

void FillSearchBoxView(AppState& state, ui::WindowViewModel& vm) {
    vm.omnibar_search_mode = state.omnibar.searching;
    vm.omnibar_scope_current = state.omnibar.scopeIsCurrentFolder;
    vm.omnibar_search_content = state.omnibar.contentSearch;
}

}  // namespace quorl

#include "app/commands/menu_commands.h"

#include <memory>
#include <string>
#include <vector>

#include "app/input/rename_edit.h"
#include "app/window/app_state.h"
#include "ui/popups/fluent_menu.h"
#include "ui/view_model/window_ops/tray_card_motion.h"

namespace quorl {

bool EnsureFluentMenu(AppState& state) {
    if (!state.popupMenu) state.popupMenu = std::make_unique<ui::FluentMenu>();
    if (!state.popupMenu->Create(state.hwnd, &state.compositor, state.dpiScale)) {
        state.popupMenu.reset();
        return false;
    }
    // The theme may have changed since the menu was last shown.
    const D2D1_COLOR_F accent{state.accentColor.r, state.accentColor.g, state.accentColor.b, state.accentColor.a};
    state.popupMenu->SetAccent(state.dark, accent);
    return true;
}

// The rename command renames the caret row in place, or opens the batch rename window for several
// selected rows.
void RenameSelected(AppState& state) { ShowRenameOverlay(state); }

bool NewButtonMakesFolder(const AppState& state) {
    return !(state.settings.toolbar_new_primary == 1 && state.settings.toolbar_last_new == 1);
}

void ToggleTrayCompareView(AppState& state) {
    state.tray_compare_open = !state.tray_compare_open;
    if (state.hwnd != nullptr) InvalidateRect(state.hwnd, nullptr, FALSE);
}

void SweepMissingTrayItems(AppState& state) {
    if (state.tray.RemoveMissingItems() == 0) return;
    SpawnTrayThrowParticles(state);
    if (state.hwnd != nullptr) InvalidateRect(state.hwnd, nullptr, FALSE);
}

void ClearTrayItems(AppState& state) {
    std::vector<std::wstring> paths;
    for (const app::TrayGroup& group : state.tray.groups) {
        for (const app::TrayItem& item : group.items) paths.push_back(item.path);
    }
    // The marks must name the cards while they are still shown.
    MarkTrayCardsByPath(state, paths, true);
    SpawnTrayThrowParticles(state);
    state.tray.Clear();
    if (state.hwnd != nullptr) InvalidateRect(state.hwnd, nullptr, FALSE);
}

}  // namespace quorl

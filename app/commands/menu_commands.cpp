#include "app/commands/menu_commands.h"

#include "app/commands/clipboard_files.h"
#include "app/commands/command_availability.h"
#include "app/commands/ctx_menu_timing.h"
#include "app/commands/item_menu_items.h"
#include "app/commands/menu_builders.h"
#include "app/commands/own_menu_config.h"
#include "app/window/app_state.h"
#include "app/window/operation_events.h"
#include "ui/view_model/window_ops/column_view.h"
#include "app/index_clients/window_ops/content_selection.h"
#include "app/panes/window_ops/folder_compare.h"
#include "app/panes/window_ops/open_selection.h"
#include "app/input/pane_edits.h"
#include "app/panes/window_ops/pane_navigation.h"
#include "ui/view_model/window_ops/pane_paths.h"
#include "app/input/pane_scroll.h"
#include "app/commands/selection_commands.h"
#include "app/panes/window_ops/sort_group.h"
#include "app/panes/window_ops/tab_commands.h"
#include "app/settings/settings_store.h"
#include "app/commands/toolbar_commands.h"
#include "ui/popups/toolbar_customize.h"
#include "ui/view_model/window_ops/tray_card_motion.h"
#include "app/commands/view_mode_command.h"
#include "app/panes/window_ops/virtual_location.h"
#include "common/path_text.h"
#include "core/ui_language.h"
#include "fs/path_forms.h"
#include "ui/popups/confirm_dialog.h"
#include "ui/popups/fluent_menu.h"
#include "ui/popups/shortcut_help.h"
#include "ui/graphics/view_mode.h"
#include "ui/view_model/view_model_texts.h"
#include "ui/popups/operation_window.h"

#include <algorithm>
#include <cwctype>
#include <memory>
#include <utility>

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

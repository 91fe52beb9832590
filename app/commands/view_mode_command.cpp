#include "app/commands/view_mode_command.h"

#include <windows.h>

#include "app/window/app_state.h"
#include "app/panes/window_ops/pane_navigation.h"
#include "app/settings/settings_store.h"

namespace quorl {

int32_t EffectiveGroupMode(const app::Tab& pane) {
    return pane.view_mode == ui::ViewMode::kDetails || pane.view_mode == ui::ViewMode::kContent ? pane.group_mode : 0;
}

void SetViewMode(AppState& state, int mode) {
    app::Tab* pane = state.activePane;
    if (pane == nullptr || mode < 0 || mode > static_cast<int>(ui::ViewMode::kContent)) return;
    const int32_t grouping_before = EffectiveGroupMode(*pane);
    pane->view_mode = static_cast<ui::ViewMode>(mode);
    ++pane->view_serial;
    if (state.settings.folder_view_defaults.SetViewMode(pane->path, static_cast<uint8_t>(mode))) {
        app::SaveAppSettings(state.settings);
    }
    if (EffectiveGroupMode(*pane) != grouping_before) ReloadTabsShowing(state, pane->path, 0);
    if (state.hwnd) InvalidateRect(state.hwnd, nullptr, FALSE);
}

}  // namespace quorl

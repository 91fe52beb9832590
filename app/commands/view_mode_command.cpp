#include "app/commands/view_mode_command.h"

#include <windows.h>

#include "app/input/pane_scroll.h"
#include "app/panes/window_ops/pane_navigation.h"
#include "app/settings/settings_store.h"
#include "app/window/app_state.h"
#include "fs/path_forms.h"

namespace quorl {

namespace {

int32_t GroupingOfView(const app::Tab& pane, ui::ViewMode mode) {
    return mode == ui::ViewMode::kDetails || mode == ui::ViewMode::kContent ? pane.group_mode : 0;
}

}  // namespace

int32_t EffectiveGroupMode(const app::Tab& pane) { return GroupingOfView(pane, pane.view_mode); }

bool SetViewMode(AppState& state, int mode) {
    app::Tab* pane = state.activePane;
    if (pane == nullptr || mode < 0 || mode > static_cast<int>(ui::ViewMode::kContent)) return false;
    // The choice is the folder's even when the pane shows it already: a view reached by another
    // route (the folder's default) becomes the folder's own.
    if (state.settings.folder_view_defaults.SetViewMode(pane->path, static_cast<uint8_t>(mode))) {
        app::SaveAppSettings(state.settings);
    }
    const ui::ViewMode next = static_cast<ui::ViewMode>(mode);
    if (pane->view_mode == next) return false;
    // An open rename stays open: the next frame places its box on the row in the new layout.
    const int32_t grouping_before = GroupingOfView(*pane, pane->view_mode);
    const int32_t grouping_after = GroupingOfView(*pane, next);
    pane->view_mode = next;
    // Only the details and content views draw groups: a change between grouped and flat needs the
    // listing grouped anew by the worker pool.
    if (grouping_before != grouping_after && !fs::IsVirtualPath(pane->path)) ReloadActiveTab(state, 0);
    ++pane->view_serial;
    pane->scroll_y = 0.0;
    pane->scroll_x = 0.0;
    state.smoothScroll.targetX = 0.0;
    if (pane->caret >= 0) EnsureRowVisible(state, *pane, pane->caret);
    ClampPaneScroll(state);
    if (state.hwnd != nullptr) InvalidateRect(state.hwnd, nullptr, FALSE);
    return true;
}

}  // namespace quorl

#include "app/panes/window_ops/pane_commands.h"

#include "app/window/app_messages.h"
#include "app/window/app_state.h"
#include "app/panes/window_ops/closed_tabs.h"
#include "app/settings/settings_store.h"
#include "app/panes/window_ops/sidebar_peek.h"
#include "app/panes/window_tabs.h"

namespace quorl {

void ToggleSidebarCollapsed(AppState& state) {
    // A peeking sidebar already shows expanded: expanding it for good, or letting it go back to the
    // rail, is not animated.
    const bool peeking = SidebarPeekShown(state);
    state.sidebarPeekHoverTick = 0;
    state.renderer.sidebarPeekOpen = false;
    const bool collapsed = !state.settings.sidebar_collapsed;
    state.settings.sidebar_collapsed = collapsed;
    state.renderer.SetSidebarCollapsed(collapsed, !peeking);
    // A record that is not persistent (a test instance) or whose file could not be read is not
    // written; the save function knows both.
    app::SaveAppSettings(state.settings);
    if (state.hwnd != nullptr) InvalidateRect(state.hwnd, nullptr, FALSE);
}

bool ReopenLastClosed(AppState& state) {
    const bool tabs = !state.shared.closed_tabs.empty();
    const bool windows = !state.shared.closedWindows.empty();
    if (!tabs && !windows) return false;
    // Tabs and windows take their numbers from one counter: the higher number closed later.
    if (tabs && (!windows || state.shared.closedWindows.back().sequence < state.shared.closed_tabs.back().batch)) {
        ReopenClosedTabs(state);
    } else if (state.hwnd != nullptr) {
        PostMessageW(state.hwnd, AppMessage::ReopenClosedWindow, 0, 0);
    }
    return true;
}

void StopTabContentSearch(AppState&, app::Tab& pane) { pane.StopSearch(); }

}  // namespace quorl

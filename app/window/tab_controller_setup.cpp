/*
 * Wires the tab controller to its window through callbacks, so that the controller can load panes,
 * repaint, read settings and close the window without knowing the window's state class. Settings
 * are read when a callback runs, so a changed setting applies without connecting again.
 */
#include "app/window/tab_controller_setup.h"

#include <string>
#include <utility>
#include <vector>

#include "app/panes/window_ops/active_tab.h"
#include "app/window/app_state.h"
#include "app/panes/window_ops/closed_tabs.h"
#include "app/panes/window_ops/pane_navigation.h"
#include "app/panes/window_ops/tab_commands.h"

namespace quorl {

void ConnectTabController(AppState& state) {
    app::TabController& controller = state.tabController;
    // The callbacks keep this raw pointer, so the state must stay at its address for as long as
    // the controller may call them.
    AppState* window = &state;
    controller.load_pane = [window](app::Pane& pane) {
        // The load replaces the pane's record, the path with it.
        const std::wstring location = pane.path;
        LoadTabLocation(*window, pane, location, 0);
    };
    controller.repaint = [window] {
        if (window->hwnd != nullptr) InvalidateRect(window->hwnd, nullptr, FALSE);
    };
    controller.after_change = [window] { SyncActiveTab(*window); };
    controller.before_change = [window] { RememberActiveTabIndices(*window); };
    controller.new_tab_location = [window](std::wstring& location) {
        // False leaves the location as it was passed in.
        if (window->settings.new_tab_open != 1) return false;
        location = window->settings.home_folder;
        return true;
    };
    controller.last_tab_closes_window = [window] { return window->settings.close_window_with_last_tab; };
    controller.close_window = [window] {
        // Posted rather than sent: the close is handled from the message loop, after the
        // controller's current call has returned.
        if (window->hwnd != nullptr) PostMessageW(window->hwnd, WM_CLOSE, 0, 0);
    };
    controller.tabs_closing = [window](std::vector<uint64_t> indices) {
        RememberClosedTabs(*window, indices);
        // Exactly these tabs are destroyed next; nothing of the window may still point into them.
        for (const uint64_t index : indices) {
            // An index past the end or an empty slot is skipped.
            if (index < window->tabs.tabs.size() && window->tabs.tabs[static_cast<size_t>(index)]) {
                ReleaseClosingTab(*window, *window->tabs.tabs[static_cast<size_t>(index)]);
            }
        }
    };
}

}  // namespace quorl

/*
 * Carries a saved session into the first window in two steps. LoadStartupSession reads it and
 * ApplyStartupSession spreads it over the window's state and the shared state, with the tab strip
 * only parked in the pending fields. OpenFirstWindowStart later empties those fields, either
 * restoring the tabs or loading a start location, so it has to run after the session was applied.
 * The session's other windows wait in pendingSessionWindows, which the second step may still
 * clear.
 */
#include "app/window/session_startup.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "app/window/app_state.h"
#include "app/panes/window_ops/browser_windows.h"
#include "app/window/launch_path.h"
#include "app/window/main_window.h"
#include "app/panes/window_ops/pane_navigation.h"
#include "app/settings/session_file.h"
#include "app/panes/window_ops/tab_commands.h"
#include "app/settings/unreadable_session.h"
#include "app/settings/window_ops/tab_restore.h"
#include "app/window/window_rects.h"
#include "app/window/window_session.h"
#include "ops/undo_history.h"

namespace quorl {

namespace {

constexpr int32_t kMinDetailsPanelWidth = 300;
constexpr int32_t kMaxDetailsPanelWidth = 4000;

app::WindowChromeState ChromeOfSession(const app::SessionData& session) {
    app::WindowChromeState chrome = ChromeOfRecord(session);
    // Overrides the width taken from the record: a saved 120 becomes 300, a saved 9000 becomes
    // 4000.
    chrome.details_panel_width =
        std::clamp(session.details_panel_width, kMinDetailsPanelWidth, kMaxDetailsPanelWidth);
    return chrome;
}

bool IsScreenshotRun(const AppState& state) {
    return state.launch.shot || state.launch.menuShot || state.launch.colorPickShot || state.launch.colorDialog;
}

}  // namespace

std::optional<RECT> SessionWindowRect(const app::SessionData& session) {
    if (session.right <= session.left) return std::nullopt;
    const RECT saved{session.left, session.top, session.right, session.bottom};
    const RECT screen = WorkspaceRectToScreen(saved);
    const MonitorLookup& monitors = Monitors();
    // MONITOR_DEFAULTTONULL yields null rather than the nearest monitor, so a rectangle that
    // touches no monitor, say after a screen was unplugged, goes on to the fallback below.
    if (monitors.FromRect(screen, MONITOR_DEFAULTTONULL) != nullptr) return screen;
    const std::optional<MONITORINFO> primary = monitors.Info(monitors.FromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY));
    if (!primary) return screen;
    return CascadeNewWindowRect(screen, false, primary->rcWork, {}, 0);
}

FirstWindowPlacement LoadStartupSession(AppState& first) {
    if (!KeepsSessionFile(first)) return {};
    app::SessionData session;
    if (!app::LoadSession(session)) {
        // Set only when the file holds something that did not load; a missing or empty file is no
        // unreadable session.
        first.shared.sessionFileUnreadable = app::SessionFileHasContent();
        return {};
    }
    return ApplyStartupSession(first, std::move(session));
}

FirstWindowPlacement ApplyStartupSession(AppState& first, app::SessionData&& session) {
    FirstWindowPlacement placement;
    placement.rect = SessionWindowRect(session);
    placement.maximized = session.maximized;

    first.sessionStartPath = session.path;
    first.pendingLayoutTabs = std::move(session.layout_tabs);
    first.pendingTabGroups = std::move(session.tab_groups);
    first.pendingActiveTab = session.active_tab;

    const int32_t focused = session.focused_window;
    // The focused window is the first window itself, so it gives its name and colour and is not
    // queued. With three windows and focused 1, windows 0 and 2 are queued; an index outside the
    // list, such as -1, queues all three.
    for (size_t index = 0; index < session.windows.size(); ++index) {
        app::WindowSessionSnapshot& window = session.windows[index];
        if (static_cast<int32_t>(index) == focused) {
            first.windowName = window.window_name;
            first.windowColor = window.window_color;
            continue;
        }
        first.shared.pendingSessionWindows.push_back(std::move(window));
    }
    for (const app::ClosedWindowSnapshot& closed : session.closed_windows) {
        // Numbers follow the saved order and continue the process-wide counter, so windows closed
        // later get higher ones.
        const uint64_t sequence = ++first.shared.closed_sequence;
        PushClosedWindow(first.shared.closedWindows, ClosedWindowFromSession(closed, sequence));
    }
    first.tray = std::move(session.tray);
    first.dark = session.dark;
    // A light session leaves the override as it was.
    if (session.dark) first.themeOverride = 2;
    ApplyWindowChromeState(first, ChromeOfSession(session));
    first.shared.sessionUndo = std::move(session.undo);
    // The window's operations take the stored undo history; one that cannot be read is dropped and
    // the window starts without one.
    if (!first.shared.sessionUndo.empty()) ops::LoadUndoHistory(first.ops, first.shared.sessionUndo);
    return placement;
}

void OpenFirstWindowStart(AppState& state) {
    // A window's picture shows the tabs of the session as it is, as the next start would; the
    // pictures of a menu or of the colour picker have a pane of their own.
    const LaunchOptions& options = state.launch;
    // A plain screenshot keeps the saved tabs even with startup_open 1, while the menu and colour
    // pictures drop them below in any case.
    const bool start_over = state.settings.startup_open == 1 && !state.restoreUpdateSession && !options.shot;
    if (start_over || options.menuShot || options.colorPickShot || options.colorDialog) {
        state.pendingLayoutTabs.clear();
        state.pendingTabGroups.clear();
        state.pendingActiveTab = 0;
    }
    // A picture is of one window.
    if (IsScreenshotRun(state)) state.shared.pendingSessionWindows.clear();
    if (state.pendingLayoutTabs.empty()) {
        // Windows of a session whose first window starts afresh would come back without it.
        state.shared.pendingSessionWindows.clear();
        if (state.activePane == nullptr) return;
        const FirstWindowStart start = ChooseFirstWindowStart(state.launch, state.settings, state.restoreUpdateSession);
        // A screenshot's pane shows the view its command line names.
        if (state.launch.shot && !state.launch.viewName.empty()) {
            state.activePane->view_mode = static_cast<ui::ViewMode>(state.launch.viewMode);
        }
        LoadTabLocation(state, *state.activePane, start.path, start.mode);
        return;
    }
    // The pending fields are emptied before the restore starts, so the restore works on lists of
    // its own and the state holds no leftover tabs.
    const std::vector<app::LayoutTabSnapshot> tabs = std::move(state.pendingLayoutTabs);
    const std::vector<app::GroupSessionSnapshot> groups = std::move(state.pendingTabGroups);
    state.pendingLayoutTabs.clear();
    state.pendingTabGroups.clear();
    RestoreTabsFromSnapshots(state, tabs, groups, state.pendingActiveTab);
    state.pendingActiveTab = 0;
    const std::wstring& launch = state.launch.launchPath;
    if (launch.empty()) return;
    // An alias of This PC opens as a tab with an empty location. Any other launch path first looks
    // for a restored tab that already shows it, and only without one gets a new tab.
    if (IsThisPcAlias(launch)) {
        NewTab(state, std::wstring());
    } else if (!ActivateTabShowing(state, launch)) {
        OpenInNewTab(state, launch);
    }
}

}  // namespace quorl

/*
 * Opens, fills and tears down the further browser windows of the process. CreateBrowserWindow puts
 * a new state in the live list, parks the request in it and passes its address to CreateWindowExW.
 * OpenPendingRequest later uses that request up: it restores saved tabs, takes over a torn-off tab
 * or opens the start path. When a window ends, RetireWindowState moves its state to a retired list
 * and ReapWindows frees it at a later moment. The remaining functions work out window rectangles
 * and carry the sidebar and details settings between a state and its saved form.
 */
#include "app/browser_windows.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "app/app_messages.h"
#include "app/app_state.h"
#include "app/recent_paths.h"
#include "app/main_window.h"
#include "app/open_path.h"
#include "app/pane_navigation.h"
#include "app/tab_commands.h"
#include "app/tab_restore.h"
#include "app/window_rects.h"
#include "app/window_registry.h"

namespace quorl {

namespace {

// Kept outside every window's state: a state must outlive its own window procedure.
std::vector<std::unique_ptr<AppState>>& LiveStates() {
    // The list holds pointers, so a state keeps its address while the vector grows or shrinks. The
    // window creation parameter and the lookups by address depend on that.
    static std::vector<std::unique_ptr<AppState>> live;
    return live;
}

// States taken off the live list stay allocated here until ReapWindows runs.
std::vector<std::unique_ptr<AppState>>& RetiredStates() {
    static std::vector<std::unique_ptr<AppState>> retired;
    return retired;
}

bool HasArea(const RECT& rect) { return rect.right > rect.left && rect.bottom > rect.top; }

void CopyChrome(AppState& to, const AppState& from) {
    to.sidebarCollapsed = from.sidebarCollapsed;
    to.sidebarHidden = from.sidebarHidden;
    to.sidebarOrder = from.sidebarOrder;
    to.quickAccessHidden = from.quickAccessHidden;
    to.starredExpanded = from.starredExpanded;
    to.detailsPanel = from.detailsPanel;
    to.detailsPanelWidth = from.detailsPanelWidth;
    to.detailsPreviewOnly = from.detailsPreviewOnly;
    to.detailsPreview = from.detailsPreview;
    to.launch.framesShown = from.launch.framesShown;
    to.launch.framesForced = from.launch.framesForced;
}

// The restored rectangle of a placement in screen coordinates, for the monitor `info` describes.
RECT PlacementToScreen(const WINDOWPLACEMENT& placement, const MONITORINFO& info) {
    // Windows reports rcNormalPosition in workspace coordinates, which count from the work area
    // rather than the monitor's corner. With a 40 pixel taskbar along the top of the monitor, y
    // 100 there is y 140 on the screen.
    return WorkspaceToScreenOffset(placement.rcNormalPosition, info.rcMonitor, info.rcWork);
}

// The state of a further window in the live list, or null; compared by address, never followed.
AppState* LiveState(const AppState* wanted) {
    for (const auto& state : LiveStates()) {
        if (state.get() == wanted) return state.get();
    }
    return nullptr;
}

// The window that gives up a tab to a new one must still be open: the first window or a live one.
AppState* OpenSourceWindow(const AppState& state, const AppState* source) {
    if (source == nullptr) return nullptr;
    for (const WindowRegistry::Entry& entry : state.shared.windows.Entries()) {
        if (entry.second == source) return entry.second;
    }
    return LiveState(source);
}

}  // namespace

HWND CreateBrowserWindow(AppState& source, const NewWindowRequest& request) {
    ReapWindows();
    auto made = std::make_unique<AppState>(source.shared);
    AppState& state = *made;
    state.secondaryWindow = true;
    CopyChrome(state, source);
    // Saved settings come after CopyChrome so that they win over those inherited from the source
    // window.
    if (request.window && request.window->chrome) ApplyWindowChromeState(state, *request.window->chrome);
    // The state keeps its own copy, so OpenPendingRequest does not depend on the caller's request
    // staying alive.
    state.pendingOpen = std::make_unique<NewWindowRequest>(request);
    state.tabOriginWindow = request.source_window;
    state.tabOriginIndex = request.source_tab;
    if (request.window) {
        state.windowName = request.window->windowName;
        state.windowColor = request.window->windowColor;
    }
    // The state has to be listed before CreateWindowExW, which already sends messages to the
    // window procedure while it runs. Moving the pointer leaves the object where it is, so `state`
    // remains valid.
    LiveStates().push_back(std::move(made));

    // Later sources override earlier ones: first the explicit placement or the cascade, then the
    // mapping to another monitor, and last the saved rectangle of a restored window, which beats
    // even an explicit placement.
    RECT rect = request.placement ? *request.placement : CascadePlacement(source);
    if (!request.placement && !request.window && request.monitor != nullptr && source.hwnd != nullptr) {
        // A window asked for on another monitor keeps the source's offset within that monitor's
        // work area.
        const MonitorLookup& monitors = Monitors();
        const HMONITOR own = monitors.FromWindow(source.hwnd, MONITOR_DEFAULTTONEAREST);
        if (request.monitor != own) {
            const RECT normal = NormalPlacementRect(source.hwnd);
            const std::optional<MONITORINFO> from = monitors.Info(own);
            const std::optional<MONITORINFO> to = monitors.Info(request.monitor);
            if (HasArea(normal) && from && to) rect = MapRectToWorkArea(normal, from->rcWork, to->rcWork);
        }
    }
    bool maximized = false;
    if (request.window) {
        const RECT& saved = request.window->rect;
        // MONITOR_DEFAULTTONULL yields null for a rectangle that touches no connected monitor. A
        // window saved on a screen that is now unplugged thus keeps the rectangle chosen so far
        // instead of opening out of sight.
        if (HasArea(saved) && Monitors().FromRect(saved, MONITOR_DEFAULTTONULL) != nullptr) rect = saved;
        maximized = request.window->maximized;
    }
    // An empty rectangle, as CascadePlacement returns on failure, has left equal to right, and
    // position and size are then left to the system.
    const bool positioned = rect.left < rect.right;
    const HWND window =
        CreateWindowExW(kMainWindowExStyle, kMainWindowClass, kMainWindowTitle, kMainWindowStyle,
                        positioned ? rect.left : CW_USEDEFAULT, positioned ? rect.top : CW_USEDEFAULT,
                        positioned ? rect.right - rect.left : CW_USEDEFAULT,
                        positioned ? rect.bottom - rect.top : CW_USEDEFAULT, nullptr, nullptr,
                        GetModuleHandleW(nullptr), &state);
    if (window == nullptr) {
        auto& live = LiveStates();
        // The entry is looked up by address because the list may have changed during the failed
        // call. Erasing it destroys `state`, which must not be touched afterwards.
        for (auto entry = live.begin(); entry != live.end(); ++entry) {
            if (entry->get() == &state) {
                live.erase(entry);
                break;
            }
        }
        return nullptr;
    }
    ShowWindow(window, maximized ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
    return window;
}

void OpenPendingRequest(AppState& state) {
    // Moving the request out makes this a one-time step: a second call finds null and returns.
    const std::unique_ptr<NewWindowRequest> request = std::move(state.pendingOpen);
    if (!request) return;
    if (request->window && !request->window->tabs.empty()) {
        RestoreTabsFromSnapshots(state, request->window->tabs, request->window->groups, request->window->activeTab);
        if (state.activePane != nullptr) RecordRecentLocation(state, state.activePane->path);
        return;
    }
    // A tab must exist and be synced before the takeover, which replaces that tab, and before the
    // load, which needs an active pane.
    state.tabs.EnsureTab();
    SyncActiveTab(state);
    if (TakeOverTornOffTab(state)) return;
    if (state.activePane != nullptr) {
        LoadTabLocation(state, *state.activePane, ResolveOpenTarget(request->start_path), 1);
        RecordRecentLocation(state, state.activePane->path);
        // A file the window was opened for is selected once its folder is listed.
        SelectLaunchedFile(state, request->start_path);
    }
}

bool TakeOverTornOffTab(AppState& state) {
    AppState* const origin = OpenSourceWindow(state, state.tabOriginWindow);
    // Cleared whatever the outcome, so that the address of a window that may close is not kept for
    // later.
    state.tabOriginWindow = nullptr;
    app::WindowTabs& strip = state.tabs;
    // The placeholder is remembered by address, since the move changes the strip and an index
    // could then name another tab.
    const app::LayoutTab* current = strip.active_tab < strip.tabs.size() ? strip.tabs[strip.active_tab].get() : nullptr;
    if (origin == nullptr || current == nullptr ||
        !MoveTabToWindow(*origin, static_cast<size_t>(state.tabOriginIndex), state, strip.tabs.size(), false)) {
        return false;
    }
    // The placeholder the window was created with goes; the taken tab stays the active one.
    const auto placeholder = std::find_if(strip.tabs.begin(), strip.tabs.end(),
                                          [&](const std::unique_ptr<app::LayoutTab>& tab) { return tab.get() == current; });
    if (placeholder != strip.tabs.end()) {
        const size_t at = static_cast<size_t>(placeholder - strip.tabs.begin());
        strip.tabs.erase(placeholder);
        // Erasing a tab before the active one shifts it down. With the placeholder at 0 and the
        // taken tab active at 1, the index becomes 0 and still names the taken tab.
        if (at < strip.active_tab) --strip.active_tab;
        if (strip.active_tab >= strip.tabs.size()) strip.active_tab = strip.tabs.empty() ? 0 : strip.tabs.size() - 1;
    }
    SyncActiveTab(state);
    return true;
}

bool RetireWindowState(AppState& state) {
    auto& live = LiveStates();
    for (auto entry = live.begin(); entry != live.end(); ++entry) {
        if (entry->get() != &state) continue;
        // The state is moved, not destroyed, because callers further up the stack may still be
        // using it. That is also why `state.shared` can be read after the erase.
        RetiredStates().push_back(std::move(*entry));
        live.erase(entry);
        // Without a host window the next window creation or the end of the program reaps it.
        if (state.shared.hostWindow.hwnd != nullptr) {
            // Posted rather than sent, so the call returns at once and the reaping waits for the
            // message to be dispatched.
            PostMessageW(state.shared.hostWindow.hwnd, AppMessage::ReapWindows, 0, 0);
        }
        return true;
    }
    return false;
}

void ReapWindows() {
    // Taken out first: a state's destructor may end in code that reaps again.
    std::vector<std::unique_ptr<AppState>> retired = std::move(RetiredStates());
    RetiredStates().clear();
    retired.clear();
}

void CloseExtraWindows() {
    // The handles are collected first because DestroyWindow runs window procedures, and a
    // RetireWindowState call from there would change LiveStates in the middle of the loop.
    std::vector<HWND> windows;
    for (const auto& state : LiveStates()) {
        if (state->hwnd != nullptr && IsWindow(state->hwnd)) windows.push_back(state->hwnd);
    }
    for (HWND window : windows) DestroyWindow(window);
    ReapWindows();
    // States that were not retired, such as those without a window, are freed here. They leave the
    // list before their destructors run, so code called from those finds it empty.
    std::vector<std::unique_ptr<AppState>> left = std::move(LiveStates());
    LiveStates().clear();
    left.clear();
}

size_t LiveWindowStateCount() { return LiveStates().size(); }

app::WindowChromeState CaptureWindowChromeState(const AppState& state) {
    app::WindowChromeState chrome;
    chrome.sidebar_collapsed_bits = static_cast<uint32_t>(state.sidebarCollapsed);
    chrome.sidebar_hidden_bits = static_cast<uint32_t>(state.sidebarHidden);
    chrome.sidebar_order = state.sidebarOrder;
    chrome.quick_access_hidden = static_cast<uint32_t>(state.quickAccessHidden);
    chrome.starred_expanded = state.starredExpanded;
    chrome.details_panel = state.detailsPanel;
    // The width is saved as a whole number: 280.6 is stored as 281 and comes back as 281.0.
    chrome.details_panel_width = static_cast<int32_t>(std::lround(state.detailsPanelWidth));
    chrome.details_preview_only = state.detailsPreviewOnly;
    chrome.details_preview = state.detailsPreview;
    return chrome;
}

void ApplyWindowChromeState(AppState& state, const app::WindowChromeState& chrome) {
    state.sidebarCollapsed = static_cast<int32_t>(chrome.sidebar_collapsed_bits);
    state.sidebarHidden = static_cast<int32_t>(chrome.sidebar_hidden_bits);
    // An empty saved order stands for the default order, so the sidebar does not end up without
    // sections.
    state.sidebarOrder = chrome.sidebar_order.empty() ? app::DefaultSidebarOrder() : chrome.sidebar_order;
    state.quickAccessHidden = static_cast<int32_t>(chrome.quick_access_hidden);
    state.starredExpanded = chrome.starred_expanded;
    state.detailsPanel = chrome.details_panel;
    state.detailsPanelWidth = static_cast<float>(chrome.details_panel_width);
    state.detailsPreviewOnly = chrome.details_preview_only;
    state.detailsPreview = chrome.details_preview;
}

// Returns the source window's rectangle shifted within its monitor's work area. Each failure gives
// an empty rectangle, which CreateBrowserWindow turns into the system's default position.
RECT CascadePlacement(const AppState& source) {
    if (source.hwnd == nullptr) return {};
    const MonitorLookup& monitors = Monitors();
    const std::optional<MONITORINFO> info = monitors.Info(monitors.FromWindow(source.hwnd, MONITOR_DEFAULTTONEAREST));
    if (!info) return {};
    RECT rect{};
    // While a window is minimized or maximized, GetWindowRect does not give its normal bounds, so
    // the restored rectangle is taken from the placement.
    if (IsIconic(source.hwnd) || IsZoomed(source.hwnd)) {
        WINDOWPLACEMENT placement{};
        placement.length = sizeof(placement);
        if (!GetWindowPlacement(source.hwnd, &placement)) return {};
        rect = PlacementToScreen(placement, *info);
    } else if (!GetWindowRect(source.hwnd, &rect)) {
        return {};
    }
    if (!HasArea(rect)) return {};
    return OffsetRectInWorkArea(rect, info->rcWork, CascadeOffset(source.dpiScale));
}

// Reads the restored rectangle whatever state the window is in, so a maximized window yields the
// bounds it would return to. The result is empty on failure, which callers must test for.
RECT NormalPlacementRect(HWND window) {
    if (window == nullptr) return {};
    WINDOWPLACEMENT placement{};
    placement.length = sizeof(placement);
    if (!GetWindowPlacement(window, &placement)) return {};
    const MonitorLookup& monitors = Monitors();
    const std::optional<MONITORINFO> info = monitors.Info(monitors.FromWindow(window, MONITOR_DEFAULTTONEAREST));
    if (!info) return {};
    return PlacementToScreen(placement, *info);
}

}  // namespace quorl

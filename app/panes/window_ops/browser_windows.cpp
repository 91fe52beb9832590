#include "app/panes/window_ops/browser_windows.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "app/window/app_messages.h"
#include "app/window/app_state.h"
#include "ui/view_model/window_ops/recent_paths.h"
#include "app/window/main_window.h"
#include "ui/view_model/window_ops/open_path.h"
#include "app/panes/window_ops/pane_navigation.h"
#include "app/panes/window_ops/tab_moves.h"
#include "app/settings/window_ops/tab_restore.h"
#include "app/window/window_rects.h"
#include "app/window/window_registry.h"
#include "app/window/window_session.h"

namespace quorl {

namespace {

// Kept outside every window's state: a state must outlive its own window procedure.
std::vector<std::unique_ptr<AppState>>& LiveStates() {
    static std::vector<std::unique_ptr<AppState>> live;
    return live;
}

std::vector<std::unique_ptr<AppState>>& RetiredStates() {
    static std::vector<std::unique_ptr<AppState>> retired;
    return retired;
}

// The renderer draws the details pane no narrower and no wider than this, whatever was saved.
constexpr int32_t kMinDetailsPaneWidth = 300;
constexpr int32_t kMaxDetailsPaneWidth = 4000;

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
    // The switch between the whole panel and the preview alone goes on where the source stands.
    to.detailsPanelMotion = from.detailsPanelMotion;
    to.launch.framesShown = from.launch.framesShown;
    to.launch.framesForced = from.launch.framesForced;
}

// The restored rectangle of a placement in screen coordinates, for the monitor `info` describes.
RECT PlacementToScreen(const WINDOWPLACEMENT& placement, const MONITORINFO& info) {
    return OffsetRectBetweenOrigins(placement.rcNormalPosition, POINT{info.rcMonitor.left, info.rcMonitor.top},
                                    POINT{info.rcWork.left, info.rcWork.top});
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
    if (request.window && request.window->chrome) ApplyWindowChromeState(state, *request.window->chrome);
    state.pendingOpen = std::make_unique<NewWindowRequest>(request);
    state.tabOriginWindow = request.source_window;
    state.tabOriginIndex = request.source_tab;
    if (request.window) {
        state.windowName = request.window->windowName;
        state.windowColor = request.window->windowColor;
    }
    LiveStates().push_back(std::move(made));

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
            if (HasArea(normal) && from && to) {
                rect = MoveRectToWorkArea(normal, POINT{from->rcWork.left, from->rcWork.top}, to->rcWork);
            }
        }
    }
    bool maximized = false;
    if (request.window) {
        const RECT& saved = request.window->rect;
        if (HasArea(saved) && Monitors().FromRect(saved, MONITOR_DEFAULTTONULL) != nullptr) rect = saved;
        maximized = request.window->maximized;
    }
    const bool positioned = rect.left < rect.right;
    const HWND window =
        CreateWindowExW(kMainWindowExStyle, kMainWindowClass, kMainWindowTitle, kMainWindowStyle,
                        positioned ? rect.left : CW_USEDEFAULT, positioned ? rect.top : CW_USEDEFAULT,
                        positioned ? rect.right - rect.left : CW_USEDEFAULT,
                        positioned ? rect.bottom - rect.top : CW_USEDEFAULT, nullptr, nullptr,
                        GetModuleHandleW(nullptr), &state);
    if (window == nullptr) {
        auto& live = LiveStates();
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
    const std::unique_ptr<NewWindowRequest> request = std::move(state.pendingOpen);
    if (!request) return;
    if (request->window && !request->window->tabs.empty()) {
        RestoreTabsFromSnapshots(state, request->window->tabs, request->window->groups, request->window->activeTab);
        if (state.activePane != nullptr) RecordRecentLocation(state, state.activePane->path);
        return;
    }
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
    state.tabOriginWindow = nullptr;
    app::WindowTabs& strip = state.tabs;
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
        RetiredStates().push_back(std::move(*entry));
        live.erase(entry);
        // Without a host window the next window creation or the end of the program reaps it.
        if (state.shared.hostWindow.hwnd != nullptr) {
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
    std::vector<HWND> windows;
    for (const auto& state : LiveStates()) {
        if (state->hwnd != nullptr && IsWindow(state->hwnd)) windows.push_back(state->hwnd);
    }
    for (HWND window : windows) DestroyWindow(window);
    ReapWindows();
    std::vector<std::unique_ptr<AppState>> left = std::move(LiveStates());
    LiveStates().clear();
    left.clear();
}

size_t LiveWindowStateCount() { return LiveStates().size(); }

app::WindowChromeState CaptureWindowChromeState(const AppState& state) {
    app::WindowChromeState chrome;
    chrome.sidebar_collapsed_bits = static_cast<uint32_t>(state.sidebarCollapsed);
    chrome.sidebar_hidden_bits = static_cast<uint32_t>(state.sidebarHidden);
    chrome.sidebar_order = app::NormalizeSidebarOrder(state.sidebarOrder);
    chrome.quick_access_hidden = static_cast<uint32_t>(state.quickAccessHidden);
    chrome.starred_expanded = state.starredExpanded;
    chrome.details_panel = state.detailsPanel;
    chrome.details_panel_width = static_cast<int32_t>(std::lround(state.detailsPanelWidth));
    chrome.details_preview_only = state.detailsPreviewOnly;
    chrome.details_preview = state.detailsPreview;
    return chrome;
}

void ApplyWindowChromeState(AppState& state, const app::WindowChromeState& chrome) {
    state.sidebarCollapsed = static_cast<int32_t>(chrome.sidebar_collapsed_bits);
    state.sidebarHidden = static_cast<int32_t>(chrome.sidebar_hidden_bits);
    state.sidebarOrder = chrome.sidebar_order.empty() ? app::DefaultSidebarOrder() : chrome.sidebar_order;
    state.quickAccessHidden = static_cast<int32_t>(chrome.quick_access_hidden);
    state.starredExpanded = chrome.starred_expanded;
    state.detailsPanel = chrome.details_panel;
    state.detailsPanelWidth = static_cast<float>(chrome.details_panel_width);
    state.detailsPreviewOnly = chrome.details_preview_only;
    state.detailsPreview = chrome.details_preview;
    // A restored panel shows its saved form at once; the motion's weight is that of the whole
    // panel, the complement of the preview-only transition.
    state.detailsPanelMotion = DetailsPanelMotion{};
    state.detailsPanelMotion.weight = chrome.details_preview_only ? 0.0f : 1.0f;
    state.renderer.SetDetailsPaneWidthSetting(static_cast<float>(
        std::clamp(chrome.details_panel_width, kMinDetailsPaneWidth, kMaxDetailsPaneWidth)));
}

RECT CascadePlacement(const AppState& source) {
    if (source.hwnd == nullptr) return {};
    const MonitorLookup& monitors = Monitors();
    const std::optional<MONITORINFO> info = monitors.Info(monitors.FromWindow(source.hwnd, MONITOR_DEFAULTTONEAREST));
    if (!info) return {};
    RECT rect{};
    if (IsIconic(source.hwnd) || IsZoomed(source.hwnd)) {
        WINDOWPLACEMENT placement{};
        placement.length = sizeof(placement);
        if (!GetWindowPlacement(source.hwnd, &placement)) return {};
        rect = PlacementToScreen(placement, *info);
    } else if (!GetWindowRect(source.hwnd, &rect)) {
        return {};
    }
    if (!HasArea(rect)) return {};
    return CascadeRectInWorkArea(rect, info->rcWork, CascadeOffset(source.dpiScale));
}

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

void RequestSessionWindows(AppState& state, HWND window) {
    if (window == nullptr || state.shared.pendingSessionWindows.empty()) return;
    // Before the first window has completed its creation, the windows would open behind a window
    // that is still being built.
    if (!state.shared.windowsCreated || !state.sessionPersistence) return;
    HWND& requested = state.shared.sessionWindowsRequestedOf;
    if (requested != nullptr && IsWindow(requested)) return;
    requested = PostMessageW(window, AppMessage::RestoreSessionWindows, 0, 0) ? window : nullptr;
}

void RestoreSessionWindows(AppState& first) {
    first.shared.sessionWindowsRequestedOf = nullptr;
    // Taken out first: the queue is opened once, and each new window's activation finds it empty.
    std::vector<app::WindowSnapshot> queued = std::move(first.shared.pendingSessionWindows);
    first.shared.pendingSessionWindows.clear();
    if (queued.empty() || first.hwnd == nullptr) return;

    const MonitorLookup& monitors = Monitors();
    const std::optional<MONITORINFO> primary =
        monitors.Info(monitors.FromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY));
    const RECT primary_work = primary ? primary->rcWork : RECT{};
    const int d = CascadeOffset(first.dpiScale);
    std::vector<RECT> taken;
    if (const RECT own = NormalPlacementRect(first.hwnd); HasArea(own)) taken.push_back(own);

    // The last record first: the session lists the windows front to back, so the one that stood
    // behind the others opens first and the rest open over it.
    for (auto record = queued.rbegin(); record != queued.rend(); ++record) {
        if (record->layout_tabs.empty()) continue;
        const RECT saved{record->left, record->top, record->right, record->bottom};
        RECT candidate{};
        bool on_monitor = true;
        if (!HasArea(saved)) {
            // A window saved without a rectangle opens next to the first one.
            if (!taken.empty()) candidate = taken.front();
        } else {
            candidate = WorkspaceRectToScreen(saved);
            on_monitor = monitors.FromRect(candidate, MONITOR_DEFAULTTONULL) != nullptr;
        }
        RECT work = primary_work;
        if (on_monitor) {
            const std::optional<MONITORINFO> info =
                monitors.Info(monitors.FromRect(candidate, MONITOR_DEFAULTTONEAREST));
            if (info) work = info->rcWork;
        }
        RECT fitted = candidate;
        if (HasArea(candidate)) fitted = CascadeNewWindowRect(candidate, on_monitor, work, taken, d);
        // Only a real rectangle can keep a later window off its corner.
        if (HasArea(fitted)) taken.push_back(fitted);

        WindowRestoreRecord window;
        window.rect = fitted;
        window.maximized = record->maximized;
        window.tabs = std::move(record->layout_tabs);
        window.groups = std::move(record->tab_groups);
        window.activeTab = record->active_tab;
        window.chrome = ChromeOfRecord(*record);
        window.windowName = record->window_name;
        window.windowColor = record->window_color;
        NewWindowRequest request;
        request.window = std::move(window);
        CreateBrowserWindow(first, request);
    }
    // Every new window came to the front as it was shown; the window the user started stays there.
    if (IsWindowVisible(first.hwnd)) SetForegroundWindow(first.hwnd);
}

HWND OpenActiveLocationInNewWindow(AppState& state) {
    if (!state.sessionPersistence || state.launch.shot || state.launch.menuShot) return nullptr;
    NewWindowRequest request;
    if (state.activePane != nullptr) request.start_path = state.activePane->path;
    return CreateBrowserWindow(state, request);
}

HWND MoveActiveTabToNewWindow(AppState& state) {
    const app::WindowTabs& strip = state.tabs;
    const size_t tabs = static_cast<size_t>(
        std::count_if(strip.tabs.begin(), strip.tabs.end(), [](const auto& tab) { return tab != nullptr; }));
    if (tabs < 2 || strip.active_tab >= strip.tabs.size() || !strip.tabs[strip.active_tab]) return nullptr;
    NewWindowRequest request;
    if (const app::Pane* pane = strip.tabs[strip.active_tab]->ActivePane(); pane != nullptr) {
        request.start_path = pane->path;
    }
    request.source_window = &state;
    request.source_tab = strip.active_tab;
    return CreateBrowserWindow(state, request);
}

}  // namespace quorl

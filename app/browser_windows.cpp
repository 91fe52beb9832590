#include "app/browser_windows.h"

#include <memory>
#include <utility>

#include "app/app_messages.h"
#include "app/app_state.h"
#include "app/main_window.h"
#include "app/pane_navigation.h"
#include "app/tab_restore.h"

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

void ApplyChrome(AppState& to, const app::WindowChromeState& chrome) {
    to.sidebarCollapsed = static_cast<int32_t>(chrome.sidebar_collapsed_bits);
    to.sidebarHidden = static_cast<int32_t>(chrome.sidebar_hidden_bits);
    to.sidebarOrder = chrome.sidebar_order.empty() ? app::DefaultSidebarOrder() : chrome.sidebar_order;
    to.quickAccessHidden = static_cast<int32_t>(chrome.quick_access_hidden);
    to.starredExpanded = chrome.starred_expanded;
    to.detailsPanel = chrome.details_panel;
    to.detailsPanelWidth = static_cast<float>(chrome.details_panel_width);
    to.detailsPreviewOnly = chrome.details_preview_only;
    to.detailsPreview = chrome.details_preview;
}

}  // namespace

HWND CreateBrowserWindow(AppState& source, const NewWindowRequest& request) {
    ReapWindows();
    auto made = std::make_unique<AppState>(source.shared);
    AppState& state = *made;
    state.secondaryWindow = true;
    CopyChrome(state, source);
    if (request.window && request.window->chrome) ApplyChrome(state, *request.window->chrome);
    state.pendingOpen = std::make_unique<NewWindowRequest>(request);
    if (request.window) {
        state.windowName = request.window->windowName;
        state.windowColor = request.window->windowColor;
    }
    LiveStates().push_back(std::move(made));

    RECT rect{};
    bool placed = false;
    if (request.placement) {
        rect = *request.placement;
        placed = true;
    }
    bool maximized = false;
    if (request.window) {
        const RECT& saved = request.window->rect;
        if (HasArea(saved) && MonitorFromRect(&saved, MONITOR_DEFAULTTONULL) != nullptr) {
            rect = saved;
            placed = true;
        }
        maximized = request.window->maximized;
    }
    const bool positioned = placed && rect.left < rect.right;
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
        return;
    }
    state.tabs.EnsureTab();
    SyncActiveTab(state);
    if (state.activePane != nullptr) LoadTabLocation(state, *state.activePane, request->start_path, 1);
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

}  // namespace quorl

#include "app/places/tag_command_line.h"
#include "app/window/window_session.h"

#include <cmath>
#include <memory>
#include <utility>

#include "app/window/app_messages.h"
#include "app/settings/app_settings.h"
#include "app/window/app_state.h"
#include "app/panes/window_ops/browser_windows.h"
#include "app/window/open_routing.h"
#include "app/settings/session_file.h"
#include "app/settings/settings_store.h"
#include "app/settings/unreadable_session.h"
#include "app/panes/window_ops/tab_commands.h"
#include "app/settings/window_ops/tab_restore.h"
#include "app/window/tray_icon.h"
#include "app/window/window_registry.h"
#include "core/runtime_log.h"
#include "core/ui_language.h"
#include "common/modal_loops.h"
#include "ops/undo_history.h"

namespace quorl {

namespace {

constexpr int32_t kSearchStoppedTextId = 1939;

SessionFileWriter& ReplacedSessionWriter() {
    static SessionFileWriter writer;
    return writer;
}

template <typename Record>
void ApplyChrome(Record& record, const app::WindowChromeState& chrome) {
    record.sidebar_collapsed = chrome.sidebar_collapsed_bits;
    record.sidebar_hidden = chrome.sidebar_hidden_bits;
    record.sidebar_order = chrome.sidebar_order;
    record.quick_access_hidden = chrome.quick_access_hidden;
    record.starred_expanded = chrome.starred_expanded;
    record.details_panel = chrome.details_panel;
    record.details_panel_width = chrome.details_panel_width;
    record.details_preview_only = chrome.details_preview_only;
    record.details_preview = chrome.details_preview;
}

struct Placement {
    RECT normal{};
    bool maximized = false;
    bool read = false;
};

Placement ReadPlacement(HWND window) {
    Placement placement;
    WINDOWPLACEMENT value{};
    value.length = sizeof(value);
    if (window != nullptr && GetWindowPlacement(window, &value)) {
        placement.normal = value.rcNormalPosition;
        placement.maximized = value.showCmd == SW_SHOWMAXIMIZED;
        placement.read = true;
    }
    return placement;
}

template <typename Record>
void SetRect(Record& record, const RECT& rect) {
    record.left = rect.left;
    record.top = rect.top;
    record.right = rect.right;
    record.bottom = rect.bottom;
}

std::vector<app::LayoutTabSnapshot> SnapshotTabs(const AppState& state) {
    std::vector<app::LayoutTabSnapshot> tabs;
    for (const std::unique_ptr<app::LayoutTab>& tab : state.tabs.tabs) {
        if (tab) tabs.push_back(app::SnapshotLayoutTab(*tab));
    }
    return tabs;
}

std::vector<app::GroupSessionSnapshot> SnapshotGroups(const AppState& state) {
    std::vector<app::GroupSessionSnapshot> groups;
    for (const app::TabGroup& group : state.tabs.groups) {
        groups.push_back({static_cast<int32_t>(group.id), group.name, static_cast<uint32_t>(group.color),
                          group.collapsed});
    }
    return groups;
}

bool HasLayoutTab(const AppState& state) {
    for (const std::unique_ptr<app::LayoutTab>& tab : state.tabs.tabs) {
        if (tab) return true;
    }
    return false;
}


app::ClosedWindowSnapshot SessionFormOf(const app::ClosedWindow& closed) {
    app::ClosedWindowSnapshot entry;
    static_cast<app::WindowSnapshot&>(entry) = WindowSnapshotOf(closed);
    entry.closed_name = closed.title;
    return entry;
}

// The searches of the last window stop when it closes: a search left running in a hidden window
// would go on using the disk for nobody.
void StopWindowSearches(AppState& state) {
    for (app::Pane* pane : state.tabs.Panes()) {
        if (pane->search_request_id == 0) continue;
        pane->search_request_id = 0;
        pane->loading = false;
        pane->status_text = ui::LocalizedString(kSearchStoppedTextId);
    }
}

void HideGlobalSearch(AppState& state) {
    if (state.globalSearch && state.globalSearch->window.Get() != nullptr) {
        ShowWindow(state.globalSearch->window.Get(), SW_HIDE);
    }
}

bool OthersRegistered(HWND window) {
    for (HWND other : RegisteredHandlesBackToFront()) {
        if (other != window) return true;
    }
    return false;
}

}  // namespace

bool WriteSessionFile(AppState& state, const app::SessionData& session, bool force) {
    std::wstring text = app::WriteSession(session);
    // An unchanged text is not written again, so the periodic save touches the disk only after a
    // change; the last text changes only after a successful write, so a failed one is retried.
    if (!force && text == state.lastSessionText) return true;
    // The file the start could not read goes aside once, before anything replaces it; a failed
    // move is logged and not tried again, so the session is still kept from now on.
    if (state.shared.sessionFileUnreadable) {
        state.shared.sessionFileUnreadable = false;
        app::SetAsideUnreadableSession();
    }
    if (!app::SaveSessionFile(text)) return false;
    state.lastSessionText = std::move(text);
    return true;
}

void SetSessionFileWriter(SessionFileWriter writer) { ReplacedSessionWriter() = std::move(writer); }

bool KeepsSessionFile(const AppState& state) { return !state.testInstance; }

bool WritesSessionFile(const AppState& state) {
    const LaunchOptions& launch = state.launch;
    return KeepsSessionFile(state) && !launch.shot && !launch.menuShot && !launch.colorPickShot &&
           !launch.colorDialog && !launch.selfTest;
}

bool SaveSession(AppState& state, HWND window, bool force) {
    if (!state.sessionPersistence || !WritesSessionFile(state) || state.launch.shellTagCom || app::IsTagOnlyRun()) {
        return false;
    }
    const app::SessionData session = CollectSession(state, window);
    const SessionFileWriter& replaced = ReplacedSessionWriter();
    const bool session_saved = replaced ? replaced(state, session, force) : WriteSessionFile(state, session, force);

    // An app.json that exists but could not be read is the user's and is never replaced by what
    // this run holds; the session is still written, so a damaged settings file does not also cost
    // every tab, window and tray item of the run. The settings count as unchanged.
    if (state.settings.save_blocked) return session_saved;
    const std::wstring settings_text = app::SerializeAppSettings(state.settings);
    bool settings_saved = !force && settings_text == state.lastSettingsText;
    if (!settings_saved && app::SaveAppSettings(state.settings)) {
        state.lastSettingsText = settings_text;
        settings_saved = true;
    }
    return session_saved && settings_saved;
}

app::WindowSnapshot SnapshotWindow(AppState& state) {
    app::WindowSnapshot snapshot;
    const Placement placement = ReadPlacement(state.hwnd);
    if (placement.read) {
        SetRect(snapshot, placement.normal);
        snapshot.maximized = placement.maximized;
    }
    ApplyChrome(snapshot, CaptureWindowChromeState(state));
    snapshot.active_tab = static_cast<int32_t>(state.tabs.active_tab);
    snapshot.tab_groups = SnapshotGroups(state);
    snapshot.layout_tabs = SnapshotTabs(state);
    snapshot.window_name = state.windowName;
    snapshot.window_color = state.windowColor;
    return snapshot;
}

app::ClosedWindow SnapshotClosedWindow(AppState& state, HWND window) {
    app::ClosedWindow closed;
    const Placement placement = ReadPlacement(window);
    if (placement.read) {
        closed.rect = placement.normal;
        closed.maximized = placement.maximized;
    }
    if (window != nullptr && IsZoomed(window)) closed.maximized = true;
    closed.chrome = CaptureWindowChromeState(state);
    closed.activeTab = static_cast<int32_t>(state.tabs.active_tab);
    closed.groups = SnapshotGroups(state);
    closed.tabs = SnapshotTabs(state);
    closed.windowName = state.windowName;
    closed.windowColor = state.windowColor;
    closed.title = ActiveTabTitle(state);
    return closed;
}

app::ClosedWindow ClosedWindowFromSession(const app::ClosedWindowSnapshot& entry, uint64_t sequence) {
    app::ClosedWindow closed;
    closed.title = entry.closed_name;
    closed.rect = {entry.left, entry.top, entry.right, entry.bottom};
    closed.maximized = entry.maximized;
    closed.tabs = entry.layout_tabs;
    closed.groups = entry.tab_groups;
    closed.activeTab = entry.active_tab;
    closed.chrome = ChromeOfRecord(entry);
    closed.windowName = entry.window_name;
    closed.windowColor = entry.window_color;
    closed.sequence = sequence;
    closed.closedTick = 0;
    return closed;
}

app::WindowSnapshot WindowSnapshotOf(const app::ClosedWindow& closed) {
    app::WindowSnapshot snapshot;
    SetRect(snapshot, closed.rect);
    snapshot.maximized = closed.maximized;
    ApplyChrome(snapshot, closed.chrome ? *closed.chrome : app::WindowChromeState{});
    snapshot.layout_tabs = closed.tabs;
    snapshot.tab_groups = closed.groups;
    snapshot.active_tab = closed.activeTab;
    snapshot.window_name = closed.windowName;
    snapshot.window_color = closed.windowColor;
    return snapshot;
}

app::SessionData CollectSession(AppState& state, HWND window) {
    AppState* source = &state;
    if (!state.shared.windows.Entries().empty()) {
        if (AppState* front = state.shared.windows.Front(); front != nullptr) source = front;
    }
    if (source != &state && source->hwnd != nullptr) window = source->hwnd;

    app::SessionData session;
    const Placement placement = ReadPlacement(window);
    if (placement.read) {
        SetRect(session, placement.normal);
        session.maximized = placement.maximized;
    }
    session.dark = state.dark;
    if (source->activePane != nullptr) session.path = source->activePane->path;
    // The captured order carries every sidebar section once, in the window's order, whatever the
    // window holds.
    ApplyChrome(session, CaptureWindowChromeState(*source));
    session.tray = state.tray;
    session.undo = ops::SaveUndoHistory(state.ops);
    session.active_tab = static_cast<int32_t>(source->tabs.active_tab);
    session.tab_groups = SnapshotGroups(*source);
    session.layout_tabs = SnapshotTabs(*source);

    app::WindowSnapshot first = SnapshotWindow(*source);
    SetRect(first, RECT{session.left, session.top, session.right, session.bottom});
    first.maximized = session.maximized;
    session.windows.push_back(std::move(first));
    // The other windows are listed only when the source is the registered state of its window: a
    // window being created or destroyed speaks for itself alone.
    if (source->hwnd != nullptr && state.shared.windows.Find(source->hwnd) == source) {
        for (const auto& [handle, other] : state.shared.windows.Entries()) {
            if (other == nullptr || other == source || handle == nullptr || !HasLayoutTab(*other)) continue;
            session.windows.push_back(SnapshotWindow(*other));
        }
    }
    for (const app::WindowSnapshot& pending : state.shared.pendingSessionWindows) session.windows.push_back(pending);
    session.focused_window = 0;
    for (const app::ClosedWindow& closed : state.shared.closedWindows) {
        session.closed_windows.push_back(SessionFormOf(closed));
    }
    return session;
}

void PushClosedWindow(std::deque<app::ClosedWindow>& list, app::ClosedWindow&& closed) {
    if (closed.tabs.empty()) return;
    list.push_back(std::move(closed));
    while (list.size() > kClosedWindowLimit) list.pop_front();
}

std::vector<app::ClosedWindow> TakeClosedWindowsSince(std::deque<app::ClosedWindow>& list, uint64_t tick) {
    std::vector<app::ClosedWindow> taken;
    for (auto entry = list.begin(); entry != list.end();) {
        if (entry->closedTick != 0 && entry->closedTick >= tick) {
            taken.push_back(std::move(*entry));
            entry = list.erase(entry);
        } else {
            ++entry;
        }
    }
    return taken;
}

void ShowClosedWindowNotice(AppState& window, const std::wstring& title) {
    std::vector<ui::ToastAction> actions;
    actions.push_back({ui::LocalizedString(kRestoreStringId), AppMessage::ReopenClosedWindow});
    window.toast.ShowActions(window.hwnd, kClosedNoticeStatusKind, ui::LocalizedString(kWindowClosedStringId), title,
                             std::move(actions), L"Ctrl+Shift+T", kClosedNoticeDurationMs);
    if (window.hwnd != nullptr) InvalidateRect(window.hwnd, nullptr, FALSE);
}

void DismissNotices(AppState& state, int32_t command) {
    if (command == 0) return;
    // A registered window speaks for every window; one being created or destroyed only for itself.
    ForEachWindow(state, [command](AppState& window) {
        if (window.hwnd == nullptr || !window.toast.visible) return;
        if (window.toast.PostsMessage(static_cast<uint32_t>(command))) window.toast.Hide(window.hwnd);
    });
}

void ReopenClosedWindow(AppState& state) {
    std::deque<app::ClosedWindow>& list = state.shared.closedWindows;
    if (list.empty()) return;
    NewWindowRequest request;
    request.window = std::move(list.back());
    list.pop_back();
    DismissNotices(state, AppMessage::ReopenClosedWindow);
    CreateBrowserWindow(state, request);
}

void KeepRecentlyClosedWindows(AppState& state) { KeepRecentlyClosedWindows(state, GetTickCount64()); }

void KeepRecentlyClosedWindows(AppState& state, uint64_t now) {
    if (state.settings.startup_open == 1) return;
    uint64_t start = state.lastInputTick;
    if (start != 0 && now >= start && now - start <= kInputRunGapMs) start = state.inputRunStart;
    std::vector<app::ClosedWindow> taken = TakeClosedWindowsSince(state.shared.closedWindows, start);
    if (taken.empty()) return;
    DismissNotices(state, AppMessage::ReopenClosedWindow);
    for (auto entry = taken.rbegin(); entry != taken.rend(); ++entry) {
        state.shared.pendingSessionWindows.push_back(WindowSnapshotOf(*entry));
    }
}

void HandleCloseRequest(AppState& state) {
    const HWND window = state.hwnd;
    if (window == nullptr) return;
    // A menu or dialog running its loop over the window closes it once that loop returned.
    if (ui::DeferWhileModal(window, WM_CLOSE, 0, 0)) return;
    if (OthersRegistered(window)) {
        DestroyWindow(window);
        return;
    }
    StopWindowSearches(state);
    HideGlobalSearch(state);
    KeepRecentlyClosedWindows(state);
    if (state.settings.keep_running_on_close && CloseToTray(state)) return;
    DestroyWindow(window);
}

void ExitAllWindows(AppState& state) {
    // No window goes while a menu or dialog runs its loop over one of them: the request waits for
    // that loop and then starts again from the window that ran it, saving the session afresh.
    for (HWND window : RegisteredHandlesBackToFront()) {
        if (ui::DeferWhileModal(window, AppMessage::ExitAllWindows, 0, 0)) return;
    }
    if (state.hwnd != nullptr && ui::DeferWhileModal(state.hwnd, AppMessage::ExitAllWindows, 0, 0)) return;
    // A save that put both files on disk stands for the last window's own saves as well.
    if (!state.sessionSaved) state.sessionSaved = SaveSession(state, state.hwnd, true);
    state.shared.closingAll = true;
    const HWND own = state.hwnd;
    for (HWND window : RegisteredHandlesBackToFront()) {
        if (window != own && IsWindow(window)) DestroyWindow(window);
    }
    if (own != nullptr && IsWindow(own)) DestroyWindow(own);
}

bool SaveSessionBeforeUpdate(AppState& state) {
    state.sessionSaved = SaveSession(state, state.hwnd, false);
    return state.sessionSaved;
}

void PeriodicSessionSave(AppState& state, HWND window, uint64_t now) {
    if (now < state.nextSessionSaveTick) return;
    state.nextSessionSaveTick = now + kSessionSaveIntervalMs;
    // A drag of the sidebar splitter, like every drag, holds the mouse capture.
    if (GetCapture() != nullptr) return;
    SaveSession(state, window, false);
}

void RememberClosingWindow(AppState& state) {
    const HWND window = state.hwnd;
    AppState* other = FirstOtherWindow(window);
    if (other != nullptr && window != nullptr && state.trayIcon.ownerWindow == window) {
        state.trayIcon.SetOwnerWindow(other->hwnd);
        // The reveal hook still speaks for this window, whose state goes away with it.
        InstallTrayRevealHook(*other);
    }
    if (state.shared.closingAll) return;
    app::ClosedWindow closed = SnapshotClosedWindow(state, window);
    // A window without tabs has nothing to reopen and is not announced.
    if (closed.tabs.empty()) return;
    closed.sequence = ++state.shared.closed_sequence;
    closed.closedTick = GetTickCount64();
    const std::wstring title = closed.title;
    PushClosedWindow(state.shared.closedWindows, std::move(closed));
    if (other != nullptr) ShowClosedWindowNotice(*other, title);
}

void SaveOnLastWindowDestroy(AppState& state) {
    // The places are written whatever becomes of the session; the catalog itself knows whether it
    // may write.
    state.places.SavePlaces();
    if (!state.sessionPersistence || !WritesSessionFile(state)) return;
    if (!state.sessionSaved && !state.shared.closingAll) state.sessionSaved = SaveSession(state, state.hwnd, true);
    // The settings are written once more only when no save of this ending put them on disk, so a
    // failure is recorded only when they really could not be written.
    if (state.sessionSaved) return;
    if (!app::SaveAppSettings(state.settings)) {
        diag::RecordEvent("settings_save_failed", {}, diag::kSeverityFailure);
    }
}

}  // namespace quorl

/*
 * Drives the window's shell-menu session. A right press or a long enough hover gathers paths and a
 * key and starts a query, and the session calls back for the verbs of keys it wants loaded. The
 * answers come as posted messages, and their entries reach the user through a merge into the menu
 * or a refresh of the open popup. A chosen entry may have to wait for its answer by dispatching
 * those messages itself; afterwards the pane is reloaded at once and again whenever a later call
 * finds a reload due.
 */
#include "app/commands/shell_menu_commands.h"

#include <windows.h>

#include <utility>

#include "app/commands/context_menus.h"
#include "app/commands/menu_commands.h"
#include "app/commands/shell_verb_loaders.h"
#include "app/panes/window_ops/pane_navigation.h"
#include "app/shell_menus/context_menu_file.h"
#include "app/window/app_messages.h"
#include "app/window/app_state.h"
#include "common/path_text.h"
#include "fs/path_forms.h"
#include "ui/view_model/view_model_texts.h"
#include "ui/view_model/window_ops/active_pane_queries.h"
#include "ui/view_model/window_ops/pane_paths.h"

namespace quorl {
namespace {

// Empty unless a test has set it, and empty selects the real loader in RequestShellVerbs.
std::function<bool(AppState&, const std::wstring&)>& ShellVerbsLoadStarter() {
    static std::function<bool(AppState&, const std::wstring&)> starter;
    return starter;
}

// A pane that lists a real folder, whose rows have paths the shell knows.
bool ShowsRealListing(const app::Tab& tab) { return static_cast<bool>(tab.listing) && !fs::IsVirtualPath(tab.path); }

// Dispatches the queued messages of one kind for one window; true when one was.
bool DispatchQueued(HWND window, UINT message) {
    bool any = false;
    MSG msg{};
    // With a null handle PeekMessageW would take messages of every window of the thread, so null
    // ends the loop before the first call.
    while (window != nullptr && PeekMessageW(&msg, window, message, message, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
        any = true;
    }
    return any;
}

}  // namespace

std::wstring ShellQueryDisplayPath(const std::wstring& path) { return StripLongPathPrefix(path); }

void SetShellVerbsLoadStarterForTesting(std::function<bool(AppState&, const std::wstring&)> starter) {
    ShellVerbsLoadStarter() = std::move(starter);
}

void RequestShellVerbs(AppState& state, const std::wstring& key) {
    app::ShellMenuSession& session = state.shellMenu;
    // Both answers must be no to stop here; this keeps repeated requests for a key from each
    // starting a thread.
    if (!session.NeedsVerbs(key) && !session.NeedsVerbReload(key, GetTickCount64())) return;
    const auto& starter = ShellVerbsLoadStarter();
    if (starter) {
        starter(state, key);
    } else {
        StartShellVerbsLoad(state, key);
    }
}

void StartCtxQuery(AppState& state, std::vector<std::wstring> paths, bool background, std::wstring key) {
    // The high bit says that the key is down; the low bit is the toggle state and is masked out.
    const bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
    // The verb callback holds a reference to the state, so the session must not call it once the
    // state is gone.
    state.shellMenu.Start(state.contextMenuConfig, state.hwnd, std::move(paths), background, std::move(key), shift,
                          &ShellQueryDisplayPath,
                          [&state](const std::wstring& verbKey) { RequestShellVerbs(state, verbKey); });
}

void StartRowPressQuery(AppState& state, app::Tab& tab, int32_t row) {
    std::vector<std::wstring> paths;
    std::vector<int32_t> rows;
    // With rows 2 and 5 selected, a press on 5 asks for both and a press on 7 for row 7 alone; in
    // content results a press on 5 asks for row 5 alone.
    if (!tab.IsSelected(row) || tab.content_results) {
        std::wstring path = TabRowPath(tab, row);
        if (!path.empty()) paths.push_back(std::move(path));
        rows.push_back(row);
    } else {
        paths = SelectedPaths(tab);
        rows = tab.SelectedRows();
    }
    // The key is built from the same rows as the paths. A row without a path leaves the list empty
    // and starts nothing.
    if (!paths.empty()) StartCtxQuery(state, std::move(paths), false, ContextMenuKey(tab, rows));
}

void PrefetchHoveredContextMenu(AppState& state) { PrefetchHoveredContextMenu(state, GetTickCount64()); }

void PrefetchHoveredContextMenu(AppState& state, uint64_t now) {
    // A screenshot run keeps the pointer out of what it draws.
    if (state.shellMenu.MenuOpen() || state.launch.shot) return;
    const HoverStore& hover = state.hover;
    if (hover.row < 0 || hover.row_since == 0) return;
    // The times are unsigned, so a start after `now` would wrap to a huge wait; the first test
    // catches it. For a row hovered since 1000, a call at 1149 returns and one at 1150 goes on.
    if (now < hover.row_since || now - hover.row_since < kShellHoverPrefetchMs) return;
    app::Tab* tab = hover.row_pane >= 0 ? PaneTabAt(state, hover.row_pane) : state.activePane;
    // The hover record is kept apart from the listing, so its row is checked against the present
    // count before its path is read.
    if (tab == nullptr || !ShowsRealListing(*tab) || hover.row >= tab->RowCountClamped()) return;
    std::wstring path = TabRowPath(*tab, hover.row);
    if (path.empty() || path == state.lastPrefetchedPath) return;
    // Noted before the query, so that later calls over a resting pointer start nothing more. One
    // path is remembered: hovering A, B and A again asks three times. It is a copy, because the
    // path itself may be moved below.
    state.lastPrefetchedPath = path;
    std::vector<std::wstring> paths;
    std::wstring key;
    if (tab->IsSelected(hover.row)) {
        paths = SelectedPaths(*tab);
        key = ContextMenuKey(*tab, tab->SelectedRows());
    } else {
        paths.push_back(std::move(path));
        key = ContextMenuKey(*tab, {hover.row});
    }
    if (!paths.empty()) StartCtxQuery(state, std::move(paths), false, std::move(key));
}

std::vector<ui::FluentMenuItem> MergeShellMenuItems(AppState& state, std::vector<ui::FluentMenuItem> own) {
    bool unseen = false;
    std::vector<ui::FluentMenuItem> shown = state.shellMenu.Merge(state.contextMenuConfig, std::move(own), unseen);
    // The settings page offers every shell entry ever met; a failed save is tried again next time.
    if (unseen) app::SaveContextMenuConfig(state.contextMenuConfig);
    return shown;
}

void RefreshOpenContextMenu(AppState& state) {
    app::ShellMenuSession& session = state.shellMenu;
    if (!session.MenuOpen() || !state.popupMenu || state.popupMenu->window.Get() == nullptr ||
        !IsWindowVisible(state.popupMenu->window.Get())) {
        return;
    }
    bool unseen = false;
    std::vector<ui::FluentMenuItem> entries = session.RefreshMerge(state.contextMenuConfig, GetTickCount64(), unseen);
    if (unseen) app::SaveContextMenuConfig(state.contextMenuConfig);
    // UpdateItems takes the list by move, so the copy for the session and the count are made
    // first. If the popup declines the items, the session keeps its former record of what is
    // shown.
    std::vector<ui::FluentMenuItem> shown = entries;
    const uint32_t count = static_cast<uint32_t>(entries.size());
    if (!state.popupMenu->UpdateItems(std::move(entries))) return;
    session.SetShownEntries(std::move(shown));
    session.NoteUpdate(count, GetTickCount64());
}

bool HandleShellMenuCommand(AppState& state, int32_t id) {
    // The wait and the reload go in as callbacks, so the session decides whether and when they
    // run.
    return state.shellMenu.RunCommand(
        id, [&state] { WaitForShellMenuReady(state); }, [&state] { ReloadAfterShellCommand(state); });
}

void WaitForShellMenuReady(AppState& state) {
    const HWND window = state.hwnd;
    const HWND target = ShellLoadTarget(state);
    // The answer is itself a posted message: without dispatching it here, the wait could not see
    // it arrive and would run to its time limit. Verbs may be posted to the host window instead of
    // this one, hence the two handles.
    state.shellMenu.WaitForLive(
        window,
        [window, target] {
            DispatchQueued(window, AppMessage::ShellMenuReady);
            DispatchQueued(target, AppMessage::ShellMenuItemsReady);
        },
        kShellMenuWaitMs);
}

void ReloadAfterShellCommand(AppState& state) {
    app::Tab* tab = state.activePane;
    // Leaving here also skips the late reloads, as the shell command is taken to matter to real
    // folders alone.
    if (tab == nullptr || tab->path.empty() || fs::IsVirtualPath(tab->path)) return;
    // The command may have renamed, deleted or created items the watch has not reported yet.
    state.listingCache.MarkStale(tab->path);
    // The stale mark comes first, so that this reload does not rely on the cached listing.
    ReloadActiveTab(state, 3);
    state.shellMenu.ScheduleReloads(GetTickCount64());
}

bool RunDueShellReloads(AppState& state, uint64_t now) {
    // Asked once, before the loop. If a late call finds two reloads due, the pane is reloaded
    // twice and the result is true.
    const int due = state.shellMenu.DueReloads(now);
    for (int reload = 0; reload < due; ++reload) ReloadActiveTab(state, 2);
    return due > 0;
}

}  // namespace quorl

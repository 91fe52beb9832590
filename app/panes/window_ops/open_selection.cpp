/*
 * Carries out what the user asks of the selected rows or of a location: open, show in a tab,
 * compare, copy or move. Commands read the active pane, check that the selection and destination
 * qualify, and then pass the work on to navigation, the shell queue or one file-operation request.
 * Commands that open or transfer the selection first offer themselves to DeferContentSelection and
 * stop if it takes them. Code that adds tabs remembers the active tab's indices before the strip
 * changes and syncs the window's active tab afterwards. The path queries judge locations by text
 * and by listing data already held, so they can run on the UI thread.
 */
#include "app/panes/window_ops/open_selection.h"

#include <windows.h>

#include <cmath>
#include <numbers>
#include <utility>

#include "app/panes/window_ops/active_tab.h"
#include "app/window/app_state.h"
#include "app/index_clients/window_ops/content_selection.h"
#include "app/panes/window_ops/folder_compare.h"
#include "common/path_text.h"
#include "app/panes/window_ops/pane_navigation.h"
#include "ui/view_model/window_ops/pane_paths.h"
#include "ui/view_model/window_ops/recent_paths.h"
#include "app/places/places_catalog.h"
#include "app/places/window_ops/network_locations.h"
#include "app/commands/file_operation_commands.h"
#include "app/commands/selection_commands.h"
#include "app/panes/window_ops/tab_commands.h"
#include "app/panes/window_ops/virtual_location.h"
#include "app/window/window_repaint.h"
#include "fs/path_forms.h"
#include "ui/view_model/view_model_texts.h"

namespace quorl {

namespace {

// Exactly two pulses of 450 ms, so the flash ends at a point where its brightness is zero anyway.
constexpr uint64_t kFlashMs = 900;
constexpr double kFlashPulseMs = 450.0;
constexpr size_t kMaxOtherWindowFolders = 32;

// A location that names a folder of the file system by its text alone: not This PC, not a
// "quorl:" location and not a bare server. Nothing is asked of the file system, so a dead share
// never holds the UI thread here.
bool IsRealFolderPath(const std::wstring& path) {
    return !path.empty() && !fs::IsVirtualPath(path) && !IsUncServerPath(path);
}

// Kind 1 notes the path as a file among the recent items; a folder opened in a background tab is
// noted with 2.
void OpenWithShell(AppState& state, const std::wstring& path) {
    state.ops.QueueOpen(path);
    NoteRecentPath(state, path, 1);
}

// The request of steps shared by both transfers, once the destination has been accepted.
void SubmitTransfer(AppState& state, const app::Pane& pane, const std::wstring& destination, bool move) {
    std::vector<std::wstring> sources = SelectedPaths(pane);
    // Leaves before the cut marks are touched, so a move that finds no paths keeps them.
    if (sources.empty()) return;
    ops::OpRequest request;
    request.type = move ? ops::OpType::Move : ops::OpType::Copy;
    request.dest = destination;
    request.sources = std::move(sources);
    // What was cut is being moved now; its dimmed marks would otherwise outlive the items.
    if (move) state.cutPaths.clear();
    SubmitFileOperation(state, std::move(request));
}

// A move needs the right to cut and a copy the right to copy; the traits also take the places
// catalog into account.
bool SelectionAllows(const AppState& state, const app::Pane& pane, bool move) {
    const SelectionTraits traits = DescribeSelection(pane, &state.places);
    return move ? traits.can_cut : traits.can_copy;
}

}  // namespace

void OpenSelected(AppState& state) {
    // When this returns true the command has been handed over as a callback, which starts the
    // whole function again with the state it is given. Nothing about the pane or its rows may
    // therefore be read before this line.
    if (DeferContentSelection(state, [](AppState& again) { OpenSelected(again); }, false)) return;
    app::Pane* pane = state.activePane;
    if (pane == nullptr || (!pane->listing && !pane->content_results)) return;
    if (IsRecycleBinTab(pane)) {
        RestoreSelectedFromRecycleBin(state);
        return;
    }
    const std::vector<int32_t> rows = pane->SelectedRows();
    if (rows.size() == 1) {
        const int32_t row = rows.front();
        // A copy of the entry, so its path strings stay valid while navigation changes what the
        // pane shows.
        const fs::DirEntry entry = pane->EntryAt(static_cast<uint64_t>(row));
        if (entry.placeholder) return;
        // The link target is tested before the entry's own directory flag, because the target
        // decides whether to navigate or to use the shell.
        if (!entry.link_target_path.empty()) {
            if (entry.link_target_is_directory) {
                NavigateTo(state, entry.link_target_path);
            } else {
                OpenWithShell(state, entry.link_target_path);
            }
            return;
        }
        const std::wstring path = TabRowPath(*pane, row);
        if (path.empty()) return;
        if (entry.is_directory) {
            NavigateTo(state, path);
        } else {
            OpenWithShell(state, path);
        }
        return;
    }
    // Several rows open their files where they are; navigating would leave all but one behind.
    for (const int32_t row : rows) {
        const fs::DirEntry entry = pane->EntryAt(static_cast<uint64_t>(row));
        if (entry.placeholder || entry.is_directory) continue;
        // A link to a folder is skipped like a folder. With a folder, a text file and a link to a
        // file selected, two items go to the shell.
        if (!entry.link_target_path.empty()) {
            if (!entry.link_target_is_directory) OpenWithShell(state, entry.link_target_path);
            continue;
        }
        const std::wstring path = TabRowPath(*pane, row);
        if (!path.empty()) OpenWithShell(state, path);
    }
}

void OpenInTab(AppState& state, const std::wstring& path) {
    if (!ActivateTabShowing(state, path)) OpenInNewTab(state, path);
}

void OpenInBackgroundTab(AppState& state, const std::wstring& path) {
    // A location that only the shell opens gets no tab.
    if (OpenSystemNetworkLocation(state, path)) return;
    app::LayoutTab* current = state.tabs.ActiveTab();
    // Without a path or a current tab there is nothing to line up behind, so the tab opens the
    // ordinary way.
    if (path.empty() || current == nullptr) {
        OpenInNewTab(state, path);
        return;
    }
    const int32_t shown = FindTabShowing(state, path);
    if (shown >= 0) {
        FlashLayoutTab(state, static_cast<uint64_t>(shown));
        return;
    }
    // An active index past the end is taken as the last tab. The strip cannot be empty here, since
    // it has just given a current tab.
    const size_t current_index = state.tabs.active_tab < state.tabs.tabs.size() ? state.tabs.active_tab
                                                                                 : state.tabs.tabs.size() - 1;
    // The origin is known by the tab itself: its place in the strip moves when tabs before it
    // close or move, and another tab may take that place.
    if (current->serial != state.backgroundTabOrigin) {
        state.backgroundTabOrigin = current->serial;
        state.backgroundTabCount = 0;
    }
    // Must come before the strip changes, while the active index still names the tab whose panes
    // are to be remembered.
    RememberActiveTabIndices(state);
    // With the current tab at index 2, the first background tab is asked for at 3 and the next at
    // 4. Without the count each would go to 3 and the tabs would line up in reverse.
    app::LayoutTab* added = state.tabs.AddTabAt(current_index + 1 + state.backgroundTabCount, path);
    ++state.backgroundTabCount;
    // The current tab stays in front; it may have moved when the new tab had to go behind the
    // pinned ones.
    for (size_t index = 0; index < state.tabs.tabs.size(); ++index) {
        // Found by address, not by the earlier index, which an insertion may have shifted.
        if (state.tabs.tabs[index].get() == current) state.tabs.active_tab = index;
    }
    SyncActiveTab(state);
    // Loads the new tab's own first pane; the window's active pane still belongs to the tab in
    // front.
    if (added != nullptr && !added->panes.empty() && added->panes.front()) {
        LoadTabLocation(state, *added->panes.front(), path, 0);
    }
    NoteRecentPath(state, path, 2);
    Repaint(state);
}

std::wstring NewTabDefaultLocation(const AppState& state) {
    // Returned even when empty; OpenDefaultNewTab turns an empty location into This PC.
    if (state.settings.new_tab_open == 1) return state.settings.home_folder;
    const app::Pane* pane = state.activePane;
    // A pane on This PC has an empty path, so it falls through to the most recent folder just as a
    // settings page does.
    if (pane != nullptr && !IsSettingsTab(pane) && !pane->path.empty()) return pane->path;
    const std::vector<std::wstring> recent = state.places.RecentFolders(1);
    return recent.empty() ? std::wstring(L"C:\\") : recent.front();
}

void OpenDefaultNewTab(AppState& state) {
    const std::wstring location = NewTabDefaultLocation(state);
    if (!location.empty()) {
        OpenInNewTab(state, location);
        return;
    }
    RememberActiveTabIndices(state);
    app::LayoutTab* added = state.tabs.AddTab(std::wstring());
    if (added != nullptr) {
        for (const std::unique_ptr<app::Pane>& pane : added->panes) {
            // Clears the path of each pane in the new tab, so that none keeps a folder while This
            // PC is loaded into the active one.
            if (pane) pane->path.clear();
        }
    }
    SyncActiveTab(state);
    // After the sync the active pane is the one of the tab now in front, so it is read only here.
    if (state.activePane != nullptr) LoadTabLocation(state, *state.activePane, std::wstring(), 0);
    Repaint(state);
}

std::vector<std::wstring> SelectedFolderPair(const app::Tab& pane) {
    if (!pane.listing || pane.SelectedCount() != 2) return {};
    std::vector<std::wstring> paths;
    for (const int32_t row : pane.SelectedRows()) {
        const fs::DirEntry entry = pane.EntryAt(static_cast<uint64_t>(row));
        // One unfit row rejects the whole pair. A stored path marks a deleted item, which has no
        // folder on disk to compare.
        if (!entry.is_directory || entry.placeholder || !entry.stored_path.empty()) return {};
        std::wstring path = TabRowPath(pane, row);
        if (!IsRealFolderPath(path)) return {};
        paths.push_back(std::move(path));
    }
    return paths.size() == 2 ? paths : std::vector<std::wstring>();
}

void CompareSelectedFolders(AppState& state) {
    const app::Pane* pane = state.activePane;
    if (pane == nullptr || IsSettingsTab(pane)) return;
    // Taken as text before the layout changes, since splitting and navigating replace the rows the
    // paths come from.
    const std::vector<std::wstring> pair = SelectedFolderPair(*pane);
    if (pair.size() != 2) return;
    SetSplitLayout(state, 1);
    const std::vector<app::Pane*> panes = ActiveLayoutPanes(state);
    if (panes.size() == 2) {
        // NavigateTo works on the active pane, so each pane is made active before its folder is
        // opened. The second goes first, which leaves the first pane active at the end, and the
        // compare is switched on once both have been sent to their folders.
        SetActivePane(state, panes[1]);
        NavigateTo(state, pair[1]);
        SetActivePane(state, panes[0]);
        NavigateTo(state, pair[0]);
        SetFolderCompare(state, true);
    }
    Repaint(state);
}

void TransferSelectionToFolder(AppState& state, const std::wstring& destination, bool move) {
    // The destination is captured by value because the callback may run after the caller's string
    // is gone.
    if (DeferContentSelection(
            state, [destination, move](AppState& again) { TransferSelectionToFolder(again, destination, move); },
            false)) {
        return;
    }
    const app::Pane* pane = state.activePane;
    if (pane == nullptr || !IsRealFolderPath(destination)) return;
    if (!SelectionAllows(state, *pane, move)) return;
    SubmitTransfer(state, *pane, destination, move);
}

void TransferToTarget(AppState& state, bool move) {
    if (DeferContentSelection(state, [move](AppState& again) { TransferToTarget(again, move); }, false)) return;
    const app::Pane* pane = state.activePane;
    const app::Pane* target = state.secondPane;
    // With the active pane as its own target, the items would be sent to the folder they already
    // lie in.
    if (pane == nullptr || target == nullptr || pane == target) return;
    if (!SelectionAllows(state, *pane, move)) return;
    // The pane's offline flag stands in for asking the file system, which could hold up the UI
    // thread on a dead share.
    if (!IsRealFolderPath(target->path) || target->offline) return;
    SubmitTransfer(state, *pane, target->path, move);
}

void MarkActivePaneAsTarget(AppState& state) {
    if (state.activePane == nullptr) return;
    state.secondPane = state.activePane;
    // Sets the flag on the target and clears it on the other panes of the layout, so a former
    // target loses its mark in the same pass.
    for (app::Pane* pane : ActiveLayoutPanes(state)) pane->is_current = pane == state.secondPane;
    // The tab keeps the mark, so that it survives the next change of the active tab.
    RememberActiveTabIndices(state);
    Repaint(state);
}

std::wstring ContextFolderPath(const app::Tab& pane, bool for_background) {
    const bool real_folder = !pane.path.empty() && !fs::IsVirtualPath(pane.path);
    if (for_background) return real_folder ? pane.path : std::wstring();
    if (pane.SelectedCount() != 1) return {};
    const std::vector<int32_t> rows = pane.SelectedRows();
    // The row is checked against the current row count, since a selection can name a row that the
    // listing no longer has.
    if (rows.size() != 1 || rows.front() < 0 || static_cast<uint64_t>(rows.front()) >= pane.RowCount()) return {};
    const fs::DirEntry entry = pane.EntryAt(static_cast<uint64_t>(rows.front()));
    // A deleted item (a Recycle Bin row, a change that removed it) is no folder to act in.
    if (!entry.stored_path.empty() || entry.missing) return {};
    // Tested before the directory flag: a link to a folder may itself be a file, and it is the
    // target that folder commands should act on.
    if (!entry.link_target_path.empty()) {
        return entry.link_target_is_directory && !fs::IsVirtualPath(entry.link_target_path) ? entry.link_target_path
                                                                                            : std::wstring();
    }
    if (!entry.is_directory) return {};
    if (!entry.path.empty()) return fs::IsVirtualPath(entry.path) ? std::wstring() : entry.path;
    if (!real_folder) return {};
    // The path is not empty here, because real_folder requires that, so back() is valid. "C:\" and
    // "Work" give "C:\Work" without a doubled separator, while "C:\Work" and "A" get one put
    // between them.
    const bool ends_in_separator = pane.path.back() == L'\\' || pane.path.back() == L'/';
    return ends_in_separator ? pane.path + entry.name : pane.path + L'\\' + entry.name;
}

std::wstring TargetFolderPath(const AppState& state) {
    const app::Pane* pane = state.activePane;
    if (pane == nullptr) return {};
    // Unlike ContextFolderPath, this does not follow links: a selected link that is no directory
    // itself yields the pane's own folder. So does a folder row without a path.
    if (pane->SelectedCount() == 1) {
        const std::vector<int32_t> rows = pane->SelectedRows();
        if (rows.size() == 1 && rows.front() >= 0 && static_cast<uint64_t>(rows.front()) < pane->RowCount() &&
            pane->EntryAt(static_cast<uint64_t>(rows.front())).is_directory) {
            std::wstring path = TabRowPath(*pane, rows.front());
            if (!path.empty()) return path;
        }
    }
    return !pane->path.empty() && !fs::IsVirtualPath(pane->path) ? pane->path : std::wstring();
}

std::wstring CurrentProjectRoot(const AppState& state) {
    const app::PlacesCatalog& places = state.places;
    // The index is checked at both ends, since a negative one means no active workspace and one
    // past the end would read outside the list.
    if (places.active_workspace >= 0 && static_cast<size_t>(places.active_workspace) < places.workspaces.size()) {
        return places.workspaces[static_cast<size_t>(places.active_workspace)].root;
    }
    const app::Pane* pane = state.activePane;
    if (pane == nullptr) return {};
    // The listing worker looked for the working copy when it listed the folder; walking up the
    // folders here would reach the server of a network folder from the UI thread.
    if (!pane->repository_root.empty()) return pane->repository_root;
    return IsRealFolderPath(pane->path) ? pane->path : std::wstring();
}

std::vector<std::wstring> OtherWindowFolders(const AppState& state) {
    std::vector<std::wstring> folders;
    // A window that is not registered under its own handle gets an empty list.
    if (state.hwnd == nullptr || state.shared.windows.Find(state.hwnd) != &state) return folders;
    const std::wstring own = state.activePane != nullptr ? state.activePane->path : std::wstring();
    const auto take = [&](const app::Pane* pane) {
        if (pane == nullptr || folders.size() >= kMaxOtherWindowFolders) return;
        const std::wstring& path = pane->path;
        // Offline panes are left out, and so is the calling window's own folder, which would be no
        // new choice.
        if (!IsRealFolderPath(path) || pane->offline || app::EqualFoldingAscii(path, own)) return;
        for (const std::wstring& known : folders) {
            if (app::EqualFoldingAscii(known, path)) return;
        }
        folders.push_back(path);
    };
    for (const WindowRegistry::Entry& entry : state.shared.windows.Entries()) {
        const AppState* other = entry.second;
        if (other == nullptr || other == &state) continue;
        take(other->activePane);
        // The active pane normally comes round again here, and the duplicate test drops it. Taking
        // it first puts it ahead of its neighbours in the list.
        for (const app::Pane* pane : ActiveLayoutPanes(*other)) take(pane);
        // Only saves work; the limit itself is kept inside take.
        if (folders.size() >= kMaxOtherWindowFolders) break;
    }
    return folders;
}

bool IsPathShownInTab(const AppState& state, const std::wstring& path) { return FindTabShowing(state, path) >= 0; }

float TabFlashIntensity(const AppState& state, const app::LayoutTab& tab, uint64_t now) {
    // The tick test keeps the unsigned subtraction below from wrapping round to a huge value. The
    // tab is compared by address only.
    if (state.flashedTab != &tab || now < state.flashTick) return 0.0f;
    const uint64_t elapsed = now - state.flashTick;
    if (elapsed >= kFlashMs) return 0.0f;
    // Squaring turns the negative half of the sine into a second equal pulse. At 75 ms the sine is
    // 0.5 and the result 0.25; at 225 ms it is 1, at 450 ms 0, and at 675 ms 1 again.
    const double wave = std::sin(std::numbers::pi * static_cast<double>(elapsed) / kFlashPulseMs);
    return static_cast<float>(wave * wave);
}

bool TickTabFlash(AppState& state, uint64_t now) {
    if (state.flashedTab == nullptr) return false;
    // The flash is dropped here, yet the call still returns true, so a caller that repaints on
    // true draws the tab once more without it.
    if (now >= state.flashTick && now - state.flashTick >= kFlashMs) state.flashedTab = nullptr;
    return true;
}

}  // namespace quorl

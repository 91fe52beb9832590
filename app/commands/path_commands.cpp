/*
 * Carries out the path commands of the active pane, each reading its selection or focused row when
 * called. The copy commands build one text and put it on the clipboard, while the terminal and
 * property queries only return paths and leave their use to the caller. OpenFocusedRowLocation
 * alone changes the pane: it navigates, leaves a pending selection there, and selects at once if
 * the listing is ready. Text meant for display goes through StripLongPathPrefix; the terminal
 * folder is returned as stored.
 */
#include "app/commands/path_commands.h"

#include <windows.h>

#include <cwchar>

#include "app/index_clients/window_ops/content_selection.h"
#include "app/input/pane_scroll.h"
#include "app/panes/window_ops/pane_navigation.h"
#include "app/window/app_state.h"
#include "common/path_text.h"
#include "fs/path_forms.h"
#include "app/commands/clipboard_files.h"
#include "ui/view_model/view_model_texts.h"
#include "ui/view_model/window_ops/active_pane_queries.h"
#include "ui/view_model/window_ops/pane_paths.h"

namespace quorl {

namespace {

// The text after the last separator, or the whole text.
std::wstring LastPathComponent(const std::wstring& path) {
    const size_t cut = path.find_last_of(L"\\/");
    // A path that ends in a separator gives an empty name: "C:\docs\a.txt" yields "a.txt", "C:\"
    // yields nothing, and OpenFocusedRowLocation then stops.
    return cut == std::wstring::npos ? path : path.substr(cut + 1);
}

// The row of the installed listing named `name` ignoring case; -1 when none is.
int32_t RowNamedIgnoringCase(const app::Tab& pane, const std::wstring& name) {
    if (!pane.listing) return -1;
    const int32_t count = pane.RowCountClamped();
    for (int32_t row = 0; row < count; ++row) {
        if (_wcsicmp(pane.EntryAt(static_cast<uint64_t>(row)).name.c_str(), name.c_str()) == 0) return row;
    }
    return -1;
}

}  // namespace

void CopySelectedPath(AppState& state) {
    // A true result ends this call without copying; the callback runs the whole command again, so
    // the selection is read afresh then.
    if (DeferContentSelection(state, [](AppState& later) { CopySelectedPath(later); }, false)) return;
    if (state.activePane == nullptr) return;
    const std::vector<std::wstring> paths = SelectedPaths(*state.activePane);
    if (paths.empty()) return;
    std::wstring text;
    for (const std::wstring& path : paths) {
        if (!text.empty()) text += L"\r\n";
        text += StripLongPathPrefix(path);
    }
    PutTextOnClipboard(text);
}

void CopyPathOrLocation(AppState& state) {
    const app::Tab* pane = state.activePane;
    // Once rows are selected the location is no fallback: if they yield no paths, the clipboard
    // stays as it was.
    if (pane != nullptr && pane->SelectedCount() > 0) {
        CopySelectedPath(state);
        return;
    }
    const std::wstring location = pane != nullptr ? StripLongPathPrefix(pane->path) : std::wstring();
    if (!location.empty()) PutTextOnClipboard(location);
}

std::wstring TerminalTargetFolder(const AppState& state) {
    const app::Tab* pane = state.activePane;
    if (pane == nullptr) return std::wstring();
    if (!pane->path.empty() && !fs::IsVirtualPath(pane->path) && !IsUncServerPath(pane->path)) return pane->path;
    // The caret is checked for negative values before the cast, which would turn -1 into a huge
    // row number.
    if (pane->SelectedCount() != 1 || pane->caret < 0 || static_cast<uint64_t>(pane->caret) >= pane->RowCount()) {
        return std::wstring();
    }
    const fs::DirEntry entry = pane->EntryAt(static_cast<uint64_t>(pane->caret));
    if (!entry.is_directory || entry.drive_locked) return std::wstring();
    std::wstring path = TabRowPath(*pane, pane->caret);
    // A directory row can itself lead to a virtual place, which is no folder a terminal could
    // start in.
    if (fs::IsVirtualPath(path)) return std::wstring();
    return path;
}

std::vector<std::wstring> SelectionPropertiesPaths(const AppState& state) {
    std::vector<std::wstring> paths;
    const app::Tab* pane = state.activePane;
    if (pane == nullptr) return paths;
    if (IsRecycleBinTab(pane)) {
        const uint64_t count = pane->RowCount();
        for (const int32_t row : pane->SelectedRows()) {
            // Selected rows are checked against the current row count, so a stale number is
            // skipped instead of read.
            if (row < 0 || static_cast<uint64_t>(row) >= count) continue;
            const fs::DirEntry entry = pane->EntryAt(static_cast<uint64_t>(row));
            const std::wstring& path = !entry.stored_path.empty() ? entry.stored_path : entry.path;
            if (!path.empty()) paths.push_back(StripLongPathPrefix(path));
        }
        return paths;
    }
    const std::wstring focused = FocusedRowPath(state);
    if (!focused.empty()) paths.push_back(StripLongPathPrefix(focused));
    for (const std::wstring& path : SelectedPaths(*pane)) {
        // Compared in the stored form, before the prefix is stripped, so the focused path already
        // placed first is not added again.
        if (path != focused) paths.push_back(StripLongPathPrefix(path));
    }
    return paths;
}

void OpenFocusedRowLocation(AppState& state) {
    const std::wstring path = FocusedRowPath(state);
    if (path.empty()) return;
    const std::wstring folder = fs::ParentDirectory(path);
    const std::wstring name = LastPathComponent(path);
    if (folder.empty() || name.empty()) return;
    // Folder and name were taken beforehand, since navigating can replace the rows that the
    // focused path came from.
    NavigateTo(state, folder);
    app::Tab* pane = state.activePane;
    if (pane == nullptr) return;
    // The listing of the folder usually arrives later; the pane selects the item when it does.
    pane->pending_caret_name = name;
    pane->pending_select_names = {name};
    // Ties the request to the selection as it stands now, after the navigation.
    pane->pending_select_generation = static_cast<int64_t>(pane->selection_generation);
    pane->pending_select_active = true;
    if (pane->loading || !pane->listing) return;
    const int32_t row = RowNamedIgnoringCase(*pane, name);
    if (row < 0) return;
    pane->SelectOnly(row);
    // Read again after SelectOnly, so that the request still active carries the pane's current
    // generation.
    pane->pending_select_generation = static_cast<int64_t>(pane->selection_generation);
    EnsureRowVisible(state, *pane, row);
}

}  // namespace quorl

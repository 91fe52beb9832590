#include "app/commands/file_operation_commands.h"

#include <shlobj.h>

#include <utility>

#include "app/commands/clipboard_files.h"
#include "app/file_tools/path_sets.h"
#include "app/window/app_state.h"
#include "common/path_text.h"
#include "core/ui_language.h"
#include "fs/path_forms.h"

namespace quorl {

namespace {

// Clipboard contents that only the shell can paste: items of virtual folders and file contents
// without a file behind them.
bool ClipboardOffersShellItems() {
    const UINT id_list = RegisterClipboardFormatW(CFSTR_SHELLIDLIST);
    const UINT descriptors = RegisterClipboardFormatW(CFSTR_FILEDESCRIPTORW);
    return (id_list != 0 && IsClipboardFormatAvailable(id_list)) ||
           (descriptors != 0 && IsClipboardFormatAvailable(descriptors));
}

std::vector<std::wstring> TrayGroupPaths(const app::TrayGroup& group) {
    std::vector<std::wstring> paths;
    paths.reserve(group.items.size());
    for (const app::TrayItem& item : group.items) paths.push_back(item.path);
    return paths;
}

std::vector<std::wstring> ExtendedForms(const std::vector<std::wstring>& paths) {
    std::vector<std::wstring> extended;
    extended.reserve(paths.size());
    for (const std::wstring& path : paths) extended.push_back(fs::ToExtendedPath(path));
    return extended;
}

// Whether the newest tray group is what a paste now means. Without a file list on the clipboard
// the group wins only while the clipboard still holds what the program itself put there: text
// copied since, or an emptied clipboard, must not paste an old group, which may be a move.
bool NewestTrayGroupWins(const AppState& state, const app::TrayGroup& group, bool list_read,
                         const ClipboardFileList& list, bool shell_items) {
    const OwnClipboardStamp& own = state.clipboard.stamp;
    const bool own_group = own.sequence != 0 && own.group == group.id;
    if (!list_read && !shell_items) return own_group && OwnClipboardStampIsCurrent(own);
    if (list_read && own_group && own.sequence == list.sequence) return true;
    if (!list_read || group.items.empty() || group.move != list.move) return false;
    return SamePathSets(ExtendedForms(TrayGroupPaths(group)), ExtendedForms(list.paths));
}

}  // namespace

void NotePendingCut(AppState& state, const ClipboardFileList& list) {
    ClipboardBookkeeping& clipboard = state.clipboard;
    clipboard.cutMarks.clear();
    clipboard.pendingCut = PendingCut{list.sequence, list.paths, {}};
}

void PasteFromClipboard(AppState& state) {
    app::Tab* pane = state.activePane;
    if (pane == nullptr || pane->path.empty() || fs::IsVirtualPath(pane->path) || pane->offline ||
        IsUncServerPath(pane->path)) {
        return;
    }
    const std::wstring folder = pane->path;
    ClipboardFileList list;
    const bool list_read = ReadClipboardFileList(list);
    const bool shell_items = !list_read && ClipboardOffersShellItems();

    if (!state.tray.groups.empty()) {
        const size_t newest = state.tray.groups.size() - 1;
        if (NewestTrayGroupWins(state, state.tray.groups[newest], list_read, list, shell_items)) {
            if (state.tray.groups[newest].move) state.clipboard.cutMarks.clear();
            TransferTrayGroupHere(state, newest);
            return;
        }
    }
    if (list_read) {
        ops::OpRequest request;
        request.type = list.move ? ops::OpType::Move : ops::OpType::Copy;
        request.dest = folder;
        request.sources = ExtendedForms(list.paths);
        uint64_t sequence = 0;
        SubmitFileOperation(state, std::move(request), &sequence);
        if (sequence == 0) return;
        // The pasted items are selected once the folder's listing shows them.
        pane->pending_selections.Add(sequence, folder, pane->view_serial);
        if (list.move) NotePendingCut(state, list);
        return;
    }
    if (shell_items && !PasteThroughShell(folder)) {
        state.toast.ShowError(state.hwnd, ui::PickLocalized(L"无法粘贴到此处", L"Could not paste here"), std::wstring());
    }
}

}  // namespace quorl

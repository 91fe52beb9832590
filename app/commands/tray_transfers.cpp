#include "app/commands/file_operation_commands.h"

#include <utility>

#include "app/commands/tray_destinations.h"
#include "app/panes/pending_selections.h"
#include "app/window/app_state.h"
#include "fs/drive_type.h"
#include "fs/path_forms.h"
#include "app/commands/clipboard_files.h"

namespace quorl {

namespace {

bool SameTrayPath(const std::wstring& a, const std::wstring& b) {
    return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
           CSTR_EQUAL;
}

struct TrayTransferSources {
    std::vector<std::wstring> sources;
    std::vector<uint64_t> item_ids;
    uint64_t skipped = 0;

    // An item on its way elsewhere is left out without a word; a missing one is counted.
    void Offer(const app::Tray& tray, const app::TrayItem& item, bool present) {
        if (tray.IsPathTaken(item.path)) return;
        if (!present) {
            ++skipped;
            return;
        }
        bool listed = false;
        for (const std::wstring& source : sources) listed = listed || SameTrayPath(source, item.path);
        if (!listed) sources.push_back(item.path);
        item_ids.push_back(item.id);
    }
};

// A move of tray items that the clipboard holds as a cut consumes that cut: it is marked as
// performed once the items have moved, so that no other program moves them again.
void NoteTrayMoveCut(AppState& state, const std::vector<std::wstring>& sources) {
    ClipboardFileList list;
    if (!ReadClipboardFileList(list) || !list.move) return;
    for (const std::wstring& path : list.paths) {
        const std::wstring extended = fs::ToExtendedPath(path);
        bool found = false;
        for (const std::wstring& source : sources) found = found || SameTrayPath(fs::ToExtendedPath(source), extended);
        if (!found) return;
    }
    NotePendingCut(state, list);
}

// The pane that shows the destination, if any, selects the transferred items once it lists them.
void SubmitTrayTransfer(AppState& state, TrayTransferSources taken, const std::wstring& destination, bool move,
                        app::Tab* showing_destination) {
    ShowSkippedTrayItemsToast(state, taken.skipped);
    if (taken.sources.empty()) return;
    ops::OpRequest request;
    request.type = move ? ops::OpType::Move : ops::OpType::Copy;
    request.dest = destination;
    const std::vector<std::wstring> sources = taken.sources;
    request.sources = std::move(taken.sources);
    uint64_t sequence = 0;
    SubmitFileOperation(state, std::move(request), &sequence);
    // A refused request leaves the tray, the remembered destinations and the cut as they were.
    if (sequence == 0) return;
    if (showing_destination != nullptr) {
        showing_destination->pending_selections.Add(sequence, showing_destination->path, showing_destination->view_serial);
    }
    if (move) NoteTrayMoveCut(state, sources);
    state.tray.TakeItems(sequence, taken.item_ids, move);
    RememberTrayDestination(state, destination);
    if (state.hwnd != nullptr) InvalidateRect(state.hwnd, nullptr, FALSE);
}

// Whether a tray item is there now. Items on a share or a removable drive are not asked from the
// UI thread, which a server that does not answer would hold; the worker reports them if gone.
bool TrayItemPresentNow(const app::TrayItem& item) {
    if (fs::IsRemoteOrRemovablePath(item.path)) return true;
    return app::TrayPathExists(item.path);
}

}  // namespace

void TransferTrayGroupHere(AppState& state, uint64_t group_index) {
    app::Tab* pane = state.activePane;
    if (pane == nullptr || group_index >= state.tray.groups.size() || pane->path.empty() ||
        fs::IsVirtualPath(pane->path) || pane->offline) {
        return;
    }
    const app::TrayGroup& group = state.tray.groups[static_cast<size_t>(group_index)];
    TrayTransferSources taken;
    for (const app::TrayItem& item : group.items) taken.Offer(state.tray, item, item.exists);
    SubmitTrayTransfer(state, std::move(taken), pane->path, group.move, pane);
}

void TransferTrayTo(AppState& state, const std::wstring& destination, bool move) {
    if (destination.empty()) return;
    // A destination on a share is answered by the probe thread, never waited for here.
    const bool present = fs::IsRemoteOrRemovablePath(destination)
                             ? !state.shared.trayDestinationProbe.IsMissing(destination, state.hwnd, GetTickCount64())
                             : GetFileAttributesW(destination.c_str()) != INVALID_FILE_ATTRIBUTES;
    if (!present) return;
    TrayTransferSources taken;
    for (const app::TrayGroup& group : state.tray.groups) {
        for (const app::TrayItem& item : group.items) taken.Offer(state.tray, item, TrayItemPresentNow(item));
    }
    app::Tab* pane = state.activePane;
    const bool shown = pane != nullptr && !pane->path.empty() && app::SameLocationPath(pane->path, destination);
    SubmitTrayTransfer(state, std::move(taken), fs::ToExtendedPath(destination), move, shown ? pane : nullptr);
}

}  // namespace quorl

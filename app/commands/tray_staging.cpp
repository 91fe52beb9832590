#include "app/commands/file_operation_commands.h"

#include "app/commands/selection_commands.h"
#include "app/commands/tray_item_facts.h"
#include "app/index_clients/window_ops/content_selection.h"
#include "app/window/app_state.h"
#include "common/path_text.h"
#include "common/unique_handle.h"
#include "app/commands/clipboard_files.h"
#include "ui/view_model/view_model_texts.h"
#include "ui/view_model/window_ops/pane_paths.h"

namespace quorl {

namespace {

// The facts of a row as its listing read them, in the form the tray keeps. None for a row whose
// data has not arrived and for a row that was never read from the file system (attributes 0: a
// file that exists always has at least one attribute bit), which the tray then asks itself.
std::optional<app::TrayItemFacts> ListedFacts(const fs::DirEntry& entry) {
    if (entry.placeholder) return std::nullopt;
    if (entry.missing) return app::TrayItemFacts{};
    if (entry.attributes == 0) return std::nullopt;
    app::TrayItemFacts facts;
    facts.exists = true;
    facts.attributes = entry.attributes;
    facts.is_directory = (entry.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    facts.size = facts.is_directory ? 0 : entry.size;
    return facts;
}

}  // namespace

void StageTrayGroupOnClipboard(AppState& state, std::vector<std::wstring> paths, bool cut,
                               std::span<const std::optional<app::TrayItemFacts>> known) {
    if (paths.empty()) return;
    // The clipboard's list is written while the paths are still here, and the cut marks copied, so
    // that the tray can take the strings over: a copy of 10,000 rows makes no second string of any.
    common::UniqueGlobalMemory list = BuildDisplayFileList(paths);
    if (cut) {
        state.clipboard.cutMarks = paths;
    } else {
        state.clipboard.cutMarks.clear();
    }
    // A full tray takes no group; the stamp then names none, so that a paste cannot take an older
    // group for what the clipboard holds.
    const bool added = state.tray.AddGroup(std::move(paths), cut, known) > 0;
    const uint64_t group = added && !state.tray.groups.empty() ? state.tray.groups.back().id : 0;
    if (added) RequestTrayItemFacts(state, state.tray.groups.back());
    const bool written = PutFileListOnClipboard(std::move(list), cut);
    state.clipboard.stamp.sequence = written ? GetClipboardSequenceNumber() : 0;
    state.clipboard.stamp.group = group;
    if (state.hwnd != nullptr) InvalidateRect(state.hwnd, nullptr, FALSE);
}

void CollectToTray(AppState& state, bool cut) {
    if (DeferContentSelection(state, [cut](AppState& later) { CollectToTray(later, cut); }, false)) return;
    const app::Tab* pane = state.activePane;
    if (pane == nullptr || !pane->listing || IsRecycleBinTab(pane)) return;
    const SelectionTraits traits = DescribeSelection(*pane, &state.places);
    if (cut ? !traits.can_cut : !traits.can_copy) return;
    // The rows of SelectedPaths, each with what the listing knows of it: the listing has just read
    // these facts, and asking again would cost a query per row, on the network for a share.
    std::vector<std::wstring> paths;
    std::vector<std::optional<app::TrayItemFacts>> facts;
    const std::vector<int32_t> rows = pane->SelectedRows();
    paths.reserve(rows.size());
    facts.reserve(rows.size());
    // A folder listing's rows are read where they are; content results are copied out of their store.
    const std::vector<fs::DirEntry>* listed = pane->content_results ? nullptr : pane->listing.get();
    const uint64_t count = pane->RowCount();
    fs::DirEntry copied;
    for (const int32_t row : rows) {
        if (row < 0 || static_cast<uint64_t>(row) >= count) continue;
        const fs::DirEntry* entry = &copied;
        if (listed != nullptr) {
            entry = &(*listed)[static_cast<size_t>(row)];
        } else {
            copied = pane->EntryAt(static_cast<uint64_t>(row));
        }
        std::wstring path = TabEntryPath(*pane, *entry);
        if (path.empty()) continue;
        paths.push_back(std::move(path));
        facts.push_back(ListedFacts(*entry));
    }
    StageTrayGroupOnClipboard(state, std::move(paths), cut, facts);
}

}  // namespace quorl

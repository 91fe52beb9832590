#include "app/commands/file_operation_commands.h"

#include <algorithm>
#include <utility>

#include "app/commands/selection_commands.h"
#include "app/index_clients/window_ops/content_selection.h"
#include "app/window/app_state.h"
#include "common/fill_text.h"
#include "common/path_text.h"
#include "core/ui_language.h"
#include "fs/recycle_bin.h"
#include "ui/popups/confirm_dialog.h"
#include "ui/view_model/view_model_texts.h"
#include "ui/view_model/window_ops/pane_paths.h"

namespace quorl {

namespace {

// The counted questions are cut, never overrun, however long a translation or a count gets.
constexpr size_t kDeleteQuestionCapacity = 1024;
// The Recycle Bin question is a short sentence; a translation that outgrows this is cut.
constexpr size_t kRecycleQuestionCapacity = 256;

FileOperationQuestion& QuestionSeam() {
    static FileOperationQuestion question;
    return question;
}

ops::VolumeQueries& DeleteVolumeQueries() {
    static ops::VolumeQueries queries = ops::SystemVolumeQueries();
    return queries;
}

bool AskDeleteQuestion(AppState& state, const ui::ConfirmDialogSpec& spec) {
    if (const FileOperationQuestion& question = QuestionSeam()) return question(state, spec);
    const D2D1_COLOR_F accent{state.accentColor.r, state.accentColor.g, state.accentColor.b, state.accentColor.a};
    return ui::Confirm(state.hwnd, spec, state.dark, accent);
}

std::vector<std::wstring> DisplayLines(const std::vector<std::wstring>& paths) {
    std::vector<std::wstring> lines;
    lines.reserve(paths.size());
    for (const std::wstring& path : paths) lines.push_back(StripLongPathPrefix(path));
    return lines;
}

std::wstring CountedQuestion(int32_t one_id, int32_t many_id, size_t count) {
    if (count == 1) return ui::LocalizedString(one_id);
    return FillText(ui::LocalizedString(many_id), {std::to_wstring(count)}, kDeleteQuestionCapacity);
}

ops::OpRequest DeleteRequest(uint32_t type, std::vector<std::wstring> sources, uint64_t group) {
    ops::OpRequest request;
    request.type = type;
    request.sources = std::move(sources);
    request.groupId = group;
    request.groupLabel = ui::PickLocalized(L"删除", L"Delete");
    return request;
}

// In the Recycle Bin the selected items go for good, each with the metadata record beside it, so
// that no orphaned record is left to list a ghost.
void DeleteInRecycleBin(AppState& state, const app::Tab& pane) {
    std::vector<int32_t> rows = pane.SelectedRows();
    std::sort(rows.begin(), rows.end());
    const uint64_t count = pane.RowCount();
    std::vector<std::wstring> sources;
    size_t items = 0;
    for (const int32_t row : rows) {
        if (row < 0 || static_cast<uint64_t>(row) >= count) continue;
        const fs::DirEntry entry = pane.EntryAt(static_cast<uint64_t>(row));
        // The row names where the item came from; the item itself is the stored one.
        const std::wstring path = !entry.stored_path.empty() ? entry.stored_path : TabRowPath(pane, row);
        if (path.empty()) continue;
        sources.push_back(path);
        std::wstring twin = fs::RecycleInfoPathFor(path);
        if (!twin.empty()) sources.push_back(std::move(twin));
        ++items;
    }
    if (sources.empty()) return;
    ui::ConfirmDialogSpec spec;
    spec.title = ui::LocalizedString(1332);
    spec.message = FillText(ui::LocalizedString(2421), {std::to_wstring(items)}, kDeleteQuestionCapacity);
    spec.primary_label = ui::LocalizedString(1332);
    spec.destructive = true;
    if (!AskDeleteQuestion(state, spec)) return;
    SubmitFileOperation(state, DeleteRequest(ops::OpType::PermanentDelete, std::move(sources), NewOperationGroupId()));
}

}  // namespace

bool AskFileOperationQuestion(AppState& state, const ui::ConfirmDialogSpec& spec) {
    return AskDeleteQuestion(state, spec);
}

FileOperationQuestion ReplaceFileOperationQuestion(FileOperationQuestion question) {
    return std::exchange(QuestionSeam(), std::move(question));
}

ops::VolumeQueries ReplaceDeleteVolumeQueries(ops::VolumeQueries queries) {
    if (!queries.volume_path || !queries.drive_type) queries = ops::SystemVolumeQueries();
    return std::exchange(DeleteVolumeQueries(), std::move(queries));
}

bool ConfirmPermanentDelete(AppState& state, const std::vector<std::wstring>& paths, bool no_recycle_bin) {
    ui::ConfirmDialogSpec spec;
    spec.title = ui::LocalizedString(1332);
    if (no_recycle_bin) {
        spec.message = ui::PickLocalized(L"网络位置和移动设备上没有回收站。",
                                         L"Network locations and removable drives have no Recycle Bin. ");
    }
    spec.message += CountedQuestion(2422, 2423, paths.size());
    spec.detail_lines = DisplayLines(paths);
    spec.primary_label = ui::LocalizedString(1332);
    spec.destructive = true;
    return AskDeleteQuestion(state, spec);
}

size_t SplitOffNonRecyclable(std::vector<std::wstring>& paths, std::vector<std::wstring>& removed) {
    const ops::VolumeQueries& queries = DeleteVolumeQueries();
    size_t moved = 0;
    // Survivors are compacted in place, so their order is the order they came in.
    size_t kept = 0;
    for (size_t i = 0; i < paths.size(); ++i) {
        DWORD error = ERROR_SUCCESS;
        const bool safe = ops::IsRecycleSafeLocationFrom(queries, paths[i], &error);
        // A volume that cannot be told keeps its items for the Recycle Bin, whose own guard then
        // refuses what it cannot take rather than deleting it for good unasked.
        if (!safe && error == ERROR_SUCCESS) {
            removed.push_back(std::move(paths[i]));
            ++moved;
            continue;
        }
        if (kept != i) paths[kept] = std::move(paths[i]);
        ++kept;
    }
    paths.resize(kept);
    return moved;
}

void BuildRecycleConfirm(const std::vector<std::wstring>& paths, ui::ConfirmDialogSpec& spec) {
    spec = ui::ConfirmDialogSpec{};
    spec.title = ui::LocalizedString(1220);
    spec.message = paths.size() == 1 ? ui::LocalizedString(2501)
                                     : FillText(ui::LocalizedString(2502), {std::to_wstring(paths.size())},
                                                kRecycleQuestionCapacity);
    spec.detail_lines = DisplayLines(paths);
    spec.primary_label = ui::LocalizedString(1220);
}

void DeletePaths(AppState& state, std::vector<std::wstring> paths, bool permanent) {
    if (paths.empty()) return;
    const uint64_t group = NewOperationGroupId();
    if (permanent) {
        if (!ConfirmPermanentDelete(state, paths, false)) return;
        SubmitFileOperation(state, DeleteRequest(ops::OpType::PermanentDelete, std::move(paths), group));
        return;
    }
    std::vector<std::wstring> remaining = std::move(paths);
    std::vector<std::wstring> no_bin;
    SplitOffNonRecyclable(remaining, no_bin);
    if (!no_bin.empty()) {
        // Declining keeps everything, also what could have gone to the Recycle Bin: the user said
        // no to this delete, not to a part of it.
        if (!ConfirmPermanentDelete(state, no_bin, true)) return;
        SubmitFileOperation(state, DeleteRequest(ops::OpType::PermanentDelete, std::move(no_bin), group));
        if (remaining.empty()) return;
    }
    if (state.settings.confirm_recycle_delete) {
        ui::ConfirmDialogSpec spec;
        BuildRecycleConfirm(remaining, spec);
        if (!AskDeleteQuestion(state, spec)) return;
    }
    SubmitFileOperation(state, DeleteRequest(ops::OpType::Delete, std::move(remaining), group));
}

void DeleteSelected(AppState& state, bool permanent) {
    if (DeferContentSelection(state, [permanent](AppState& later) { DeleteSelected(later, permanent); }, false)) {
        return;
    }
    app::Tab* pane = state.activePane;
    if (pane == nullptr) return;
    if (IsRecycleBinTab(pane) && pane->listing) {
        DeleteInRecycleBin(state, *pane);
        return;
    }
    const SelectionTraits traits = DescribeSelection(*pane, &state.places);
    // The network locations view lists saved places, which the catalog cannot remove yet; its
    // traits never allow a delete.
    if (traits.kind == 4 || !traits.can_delete) return;
    DeletePaths(state, SelectedPaths(*pane), permanent);
}

void ConfirmEmptyRecycleBin(AppState& state) {
    ui::ConfirmDialogSpec spec;
    spec.title = ui::LocalizedString(1315);
    spec.message = ui::LocalizedString(1316);
    spec.primary_label = ui::LocalizedString(1314);
    spec.secondary_label = ui::LocalizedString(1331);
    spec.destructive = true;
    if (!AskDeleteQuestion(state, spec)) return;
    ops::OpRequest request;
    request.type = ops::OpType::EmptyRecycleBin;
    SubmitFileOperation(state, std::move(request));
}

}  // namespace quorl

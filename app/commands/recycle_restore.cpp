/*
 * Restores items from the Recycle Bin by turning rows of the active pane into one Restore request.
 * Both commands first require that pane to be a Recycle Bin tab with a listing, then pass either
 * the selected rows or all rows to the same submit step.
 */
#include "app/commands/file_operation_commands.h"

#include <algorithm>
#include <utility>

#include "app/window/app_state.h"
#include "ui/view_model/view_model_texts.h"
#include "ui/view_model/window_ops/pane_paths.h"

namespace quorl {

namespace {

void SubmitRestoreOfRows(AppState& state, const app::Tab& pane, std::vector<int32_t> rows) {
    // Puts the sources in listing order, whatever order the selection came in.
    std::sort(rows.begin(), rows.end());
    const uint64_t count = pane.RowCount();
    ops::OpRequest request;
    request.type = ops::OpType::Restore;
    for (const int32_t row : rows) {
        // Rows outside the current listing are skipped, not treated as an error.
        if (row < 0 || static_cast<uint64_t>(row) >= count) continue;
        const fs::DirEntry entry = pane.EntryAt(static_cast<uint64_t>(row));
        // The item itself lies inside the recycle folder; its row names where it came from.
        std::wstring source = !entry.stored_path.empty() ? entry.stored_path : TabRowPath(pane, row);
        if (!source.empty()) request.sources.push_back(std::move(source));
    }
    // With no usable source left, no operation is started.
    if (request.sources.empty()) return;
    SubmitFileOperation(state, std::move(request));
}

const app::Tab* RecycleBinPane(const AppState& state) {
    const app::Tab* pane = state.activePane;
    if (pane == nullptr || !IsRecycleBinTab(pane) || !pane->listing) return nullptr;
    return pane;
}

}  // namespace

void RestoreSelectedFromRecycleBin(AppState& state) {
    if (const app::Tab* pane = RecycleBinPane(state)) SubmitRestoreOfRows(state, *pane, pane->SelectedRows());
}

void RestoreAllFromRecycleBin(AppState& state) {
    const app::Tab* pane = RecycleBinPane(state);
    if (pane == nullptr) return;
    // Row numbers are 32-bit, so the count is capped before the casts below.
    const uint64_t count = std::min<uint64_t>(pane->RowCount(), INT32_MAX);
    std::vector<int32_t> rows;
    rows.reserve(static_cast<size_t>(count));
    // Counts the tab's own rows, not positions in a view, so the selection plays no part.
    for (uint64_t row = 0; row < count; ++row) rows.push_back(static_cast<int32_t>(row));
    SubmitRestoreOfRows(state, *pane, std::move(rows));
}

}  // namespace quorl

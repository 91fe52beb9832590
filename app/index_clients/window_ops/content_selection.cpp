/*
 * Holds a command on content results back until its rows are cached, then runs it once with those
 * rows lent to the pane. DeferContentSelection records the selection with its generation counters
 * in the window state's single slot. CompleteContentSelection compares that record with the pane
 * as it is now and drops the command, leaves it waiting or runs it, so it can be called again
 * whenever more rows arrive. DropContentSelection empties the slot for one store.
 */
#include "app/index_clients/window_ops/content_selection.h"

#include <utility>

#include "app/window/app_state.h"
#include "app/window/window_repaint.h"

namespace quorl {

namespace {

// The rows the command reads: the focused one, every row, or the selected ones.
std::vector<uint64_t> NeededRows(const PendingContentSelection& pending) {
    std::vector<uint64_t> rows;
    if (pending.all) {
        for (uint64_t row = 0; row < pending.row_count; ++row) rows.push_back(row);
    } else {
        for (const int32_t row : pending.rows) {
            if (row >= 0) rows.push_back(static_cast<uint64_t>(row));
        }
    }
    return rows;
}

// With a null target the lookup only tells whether the row is cached. An empty list counts as
// loaded.
bool AllLoaded(const index::ContentResultStore& store, const std::vector<uint64_t>& rows) {
    for (const uint64_t row : rows) {
        if (!store.CachedRow(row, nullptr)) return false;
    }
    return true;
}

}  // namespace

bool DeferContentSelection(AppState& state, ContentSelectionCommand command, bool caret_only) {
    app::Pane* pane = state.activePane;
    if (pane == nullptr || !pane->content_results || pane->content_selection_ready || pane->SelectedCount() == 0) {
        return false;
    }
    if (state.pendingContentSelection) return true;
    auto pending = std::make_shared<PendingContentSelection>();
    pending->store = pane->content_results;
    pending->pane = pane;
    pending->selection_generation = pane->selection_generation;
    pending->view_generation = pane->content_results->ViewGeneration();
    pending->row_count = pane->RowCount();
    pending->caret = pane->caret;
    // A caret-only command reads one row even when everything is selected: with 5000 rows selected
    // and the caret on 7, it waits for row 7 alone.
    pending->all = pane->select_all && !caret_only;
    if (caret_only) {
        if (pane->caret >= 0) pending->rows.push_back(pane->caret);
    } else if (!pending->all) {
        pending->rows = pane->SelectedRows();
    }
    // The slot is filled only past this point, so a false return leaves no command waiting.
    if (AllLoaded(*pane->content_results, NeededRows(*pending))) return false;
    pending->command = std::move(command);
    state.pendingContentSelection = std::move(pending);
    Repaint(state);
    return true;
}

void CompleteContentSelection(AppState& state) {
    const std::shared_ptr<PendingContentSelection> pending = state.pendingContentSelection;
    if (!pending) return;
    app::Pane* pane = state.activePane;
    const std::shared_ptr<index::ContentResultStore> store = pending->store.lock();
    // The pane's address alone proves little, as a later pane may reuse it; the store and both
    // generations must match too.
    const bool stale = pane == nullptr || pane != pending->pane || !store || pane->content_results != store ||
                       store->ViewGeneration() != pending->view_generation ||
                       pane->selection_generation != pending->selection_generation || pane->caret != pending->caret;
    if (stale) {
        state.pendingContentSelection.reset();
        return;
    }
    const std::vector<uint64_t> rows = NeededRows(*pending);
    if (!AllLoaded(*store, rows)) return;
    // Emptied before the command runs, so a nested call finds nothing to run twice; the local
    // pointer keeps the record alive.
    state.pendingContentSelection.reset();
    for (const uint64_t row : rows) {
        index::ContentResultStore::Row loaded;
        if (store->CachedRow(row, &loaded)) pane->content_selection_rows.emplace(row, std::move(loaded));
    }
    pane->content_selection_row_count = pending->row_count;
    pane->content_selection_ready = true;
    pending->command(state);
    // The command may have closed the pane; only a pane that is still shown gets its rows back.
    for (app::Pane* shown : state.tabs.Panes()) {
        if (shown != pane) continue;
        shown->content_selection_rows.clear();
        shown->content_selection_ready = false;
    }
    Repaint(state);
}

void DropContentSelection(AppState& state, const app::Tab& pane) {
    if (!state.pendingContentSelection || !pane.content_results) return;
    if (state.pendingContentSelection->store.lock() == pane.content_results) state.pendingContentSelection.reset();
}

}  // namespace quorl

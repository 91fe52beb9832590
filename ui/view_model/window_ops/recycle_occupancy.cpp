/*
 * Keeps the stored count and size of the Recycle Bin current from two sources: instant estimates
 * and later answers of the shell. ApplyRecycleOperation saves the old count as a baseline, arms
 * the re-checks and then changes the stored count at once. RefreshRecycleBinIfDue later starts the
 * queries, and ApplyRecycleOccupancy uses the baseline to turn down answers that are still old.
 * Every change of the stored value ends in UpdateRecycleBinEntries, so the sidebar and the panes
 * show the same text.
 */
#include "ui/view_model/window_ops/recycle_occupancy.h"

#include <memory>

#include "app/window/app_messages.h"
#include "app/window/app_state.h"
#include "app/window/message_host.h"
#include "app/panes/window_ops/pane_navigation.h"
#include "ui/view_model/window_ops/pane_paths.h"
#include "ui/view_model/window_ops/recycle_summary.h"
#include "common/owned_payload.h"
#include "core/ui_language.h"
#include "fs/listing_request.h"
#include "fs/recycle_bin.h"

namespace quorl {

namespace {

constexpr int32_t kTextRecycleBin = 1312;

constexpr int32_t kOpRecycle = 2;
constexpr int32_t kOpPermanentDelete = 3;
constexpr int32_t kOpRestore = 7;
constexpr int32_t kOpEmptyRecycleBin = 8;

// Reload reasons of ReloadTabsShowing.
constexpr int kReloadBackground = 1;
constexpr int kReloadOperation = 3;

bool ShowsRecycleBin(const AppState& state) {
    for (const app::Pane* pane : state.tabs.Panes()) {
        if (IsRecycleBinTab(pane)) return true;
    }
    return false;
}

}  // namespace

// Runs on a worker, so it takes a window handle and touches no AppState. A failed query is still
// posted, with `valid` left false, and ApplyRecycleOccupancy turns it down.
void RecycleOccupancyTask(HWND target) {
    auto answer = std::make_unique<RecycleOccupancy>();
    fs::RecycleBinTotals totals;
    if (fs::QueryRecycleBinTotals(totals)) {
        // Negative totals become 0 before the cast, since -1 would turn into a huge unsigned
        // number.
        answer->bytes = totals.bytes > 0 ? static_cast<uint64_t>(totals.bytes) : 0;
        answer->items = totals.items > 0 ? static_cast<uint64_t>(totals.items) : 0;
        answer->valid = true;
    }
    // Frees the answer itself when there is no window or the post fails.
    PostOwnedPayload(target, AppMessage::RecycleOccupancyReady, std::move(answer));
}

void RequestRecycleOccupancy(AppState& state) {
    const HWND target = MessageHostWindow(state);
    state.workerPool.Post([target] { RecycleOccupancyTask(target); });
}

void UpdateRecycleBinEntries(AppState& state) {
    // While the occupancy is unknown this text is empty, which clears an old count instead of
    // leaving it on show.
    const std::wstring summary = RecycleSummaryText(state.recycleOccupancy);
    for (app::SidebarRow& entry : state.shared.sidebar.places) {
        if (entry.location == L"quorl:recycle") {
            entry.detail = summary;
            break;
        }
    }
    for (app::Pane* pane : state.tabs.Panes()) {
        if (!IsRecycleBinTab(pane)) continue;
        pane->banner_title = ui::LocalizedString(kTextRecycleBin);
        pane->banner_text = summary;
    }
}

// Example: with 5 items, recycling 2 makes the baseline 5 and the stored count 7. An answer of 5
// is dropped as old; an answer of 7 is stored and ends the baseline. When the stored count equals
// the baseline, an answer with that same count is taken, as it may still bring a new size.
bool ApplyRecycleOccupancy(AppState& state, const RecycleOccupancy& received) {
    if (!received.valid) return false;
    SharedAppState& shared = state.shared;
    const RecycleOccupancy& stored = state.recycleOccupancy;
    // The shell has not caught up with the operation yet: it still reports the count from before.
    if (shared.recycle_baseline_active && received.items == shared.recycle_baseline_items && stored.valid &&
        stored.items != shared.recycle_baseline_items) {
        return false;
    }
    state.recycleOccupancy = received;
    // The first count that differs from the baseline shows that the shell has moved on, so later
    // valid answers are taken as they come.
    if (received.items != shared.recycle_baseline_items) shared.recycle_baseline_active = false;
    UpdateRecycleBinEntries(state);
    return true;
}

void AdjustRecycleCount(AppState& state, int64_t delta) {
    RecycleOccupancy& stored = state.recycleOccupancy;
    // With no answer stored yet, counting starts from an empty bin until the shell reports real
    // numbers.
    if (!stored.valid) stored = {0, 0, true};
    if (delta > 0) {
        stored.items += static_cast<uint64_t>(delta);
    } else if (delta < 0) {
        // Adding 1 before negating keeps the lowest int64_t from overflowing. A delta of -3 gives
        // -(-2) + 1 = 3, and 2 stored items then become 0 instead of wrapping round.
        const uint64_t amount = static_cast<uint64_t>(-(delta + 1)) + 1;
        stored.items = amount >= stored.items ? 0 : stored.items - amount;
        // The bin's size is not known per item; an empty bin holds nothing.
        if (stored.items == 0) stored.bytes = 0;
    }
    UpdateRecycleBinEntries(state);
}

void MarkRecycleBinEmpty(AppState& state) {
    state.recycleOccupancy = {0, 0, true};
    UpdateRecycleBinEntries(state);
}

void ScheduleRecycleRecheck(AppState& state, uint64_t now) {
    SharedAppState& shared = state.shared;
    shared.recycle_baseline_items = state.recycleOccupancy.valid ? state.recycleOccupancy.items : 0;
    shared.recycle_baseline_active = true;
    shared.recycle_rechecks_left = 3;
    // A running schedule gets its three runs back but is not put off, so a string of operations
    // cannot keep delaying the next re-check.
    if (shared.recycle_recheck_due == 0) shared.recycle_recheck_due = now + kRecycleFirstRecheckMs;
}

void ReloadRecycleBinTabs(AppState& state, bool also_query) {
    ReloadTabsShowing(state, std::wstring(app::kRecycleBinLocation), kReloadOperation);
    if (also_query) RequestRecycleOccupancy(state);
}

bool RefreshRecycleBinIfDue(AppState& state, uint64_t now) {
    SharedAppState& shared = state.shared;
    if (shared.recycle_rechecks_left <= 0 || shared.recycle_recheck_due == 0 || shared.recycle_recheck_due > now) {
        return false;
    }
    ReloadTabsShowing(state, std::wstring(app::kRecycleBinLocation), kReloadBackground);
    RequestRecycleOccupancy(state);
    --shared.recycle_rechecks_left;
    if (shared.recycle_rechecks_left < 1) {
        shared.recycle_recheck_due = 0;
    } else {
        // The first run leaves 2, so the next waits 900 ms; the second leaves 1 and waits 1600 ms;
        // the third leaves 0 and clears the due time. Each wait counts from the run before it, not
        // from the operation.
        shared.recycle_recheck_due =
            now + (shared.recycle_rechecks_left == 2 ? kRecycleSecondRecheckMs : kRecycleThirdRecheckMs);
    }
    return true;
}

void ApplyRecycleOperation(AppState& state, int32_t op_type, size_t source_count, uint64_t now, bool reload) {
    if (op_type != kOpRecycle && op_type != kOpPermanentDelete && op_type != kOpRestore &&
        op_type != kOpEmptyRecycleBin) {
        return;
    }
    // Must come before the count changes below: a baseline taken afterwards would hold the new
    // count and let the shell's old answer through.
    ScheduleRecycleRecheck(state, now);
    const int64_t count = static_cast<int64_t>(source_count);
    if (op_type == kOpRecycle) {
        AdjustRecycleCount(state, count);
    } else if (op_type == kOpEmptyRecycleBin) {
        MarkRecycleBinEmpty(state);
    } else if (op_type == kOpRestore || ShowsRecycleBin(state)) {
        // A permanent delete empties the bin only when it was made from the bin's own pane.
        AdjustRecycleCount(state, -count);
    }
    // No query is made here, because the re-checks scheduled above will ask the shell.
    if (reload) ReloadRecycleBinTabs(state, false);
}

}  // namespace quorl

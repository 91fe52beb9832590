#pragma once

// The Recycle Bin's occupancy behind the one-line summary of its sidebar entry and of the notice
// bar of every pane that shows it. The shell is asked on a worker; the window's own operations
// adjust the count at once and ask again three times shortly after, ignoring answers that still
// show the count from before the operation. Everything but the query runs on the UI thread.

#include <windows.h>

#include <cstddef>
#include <cstdint>

namespace quorl {

class AppState;

// Also the heap payload of WM_APP+57. The numbers mean something only when `valid`.
struct RecycleOccupancy {
    uint64_t bytes = 0;
    uint64_t items = 0;
    bool valid = false;
};

// The re-checks after an operation run this long after it, one after the other.
inline constexpr uint64_t kRecycleFirstRecheckMs = 300;
inline constexpr uint64_t kRecycleSecondRecheckMs = 900;
inline constexpr uint64_t kRecycleThirdRecheckMs = 1600;

// Posts one query of the shell to the worker pool; its answer goes to the host window when there
// is one, else to this window.
void RequestRecycleOccupancy(AppState& state);
// The query's task: asks the shell and posts the answer as WM_APP+57, or frees it when there is no
// window to post to or the post fails.
void RecycleOccupancyTask(HWND target);

// Takes an answer of the shell unless it failed or is stale; true when it changed what is stored.
bool ApplyRecycleOccupancy(AppState& state, const RecycleOccupancy& received);
// Puts the summary text on the panes of this window that show the Recycle Bin.
void UpdateRecycleBinEntries(AppState& state);

// Optimistic changes made when an operation of this window finishes.
void AdjustRecycleCount(AppState& state, int64_t delta);
void MarkRecycleBinEmpty(AppState& state);
// Three re-checks from `now` (GetTickCount64); a schedule already running keeps its due time.
void ScheduleRecycleRecheck(AppState& state, uint64_t now);
void ReloadRecycleBinTabs(AppState& state, bool also_query);
// Runs a re-check when one is due; true when it did (the caller repaints).
bool RefreshRecycleBinIfDue(AppState& state, uint64_t now);

// What a finished operation of the operations manager's type numbering (2 recycle, 3 delete, 7
// restore, 8 empty the bin) with `source_count` source paths does to the stored occupancy. With
// `reload` the Recycle Bin tabs are reloaded too; a caller that applies several operations at once
// reloads them once itself.
void ApplyRecycleOperation(AppState& state, int32_t op_type, size_t source_count, uint64_t now, bool reload = true);

}  // namespace quorl

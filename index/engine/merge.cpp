/*
 * Writes the index's current tables out as a new snapshot and puts it in service. Merge runs in
 * three steps: it flattens the tables into private copies under index_lock, writes the file from
 * those copies with the lock released, and takes the lock again to publish the file or to undo the
 * new stamp and set a retry time. In machine scope the same copies then feed the volume shards.
 * merge_running lets one merge run at a time, and MergeTriggerNow gives the reason, if there is
 * one, to start the next.
 */
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "core/runtime_log.h"
#include "index/engine/engine.h"
#include "index/engine/index_directory.h"
#include "index/engine/merge_policy.h"
#include "index/engine/process_memory.h"
#include "index/engine/shard_store.h"
#include "index/engine/snapshot_format.h"
#include "index/engine/stage_totals_writer.h"
#include "index/host/index_diagnostics.h"
#include "index/host/search_trace.h"
#include "index/host/stage_timing.h"

namespace quorl::index {

namespace {

// Clears the running flag on every way out of a merge.
class MergeRunningReset {
public:
    explicit MergeRunningReset(std::atomic<bool>& flag) noexcept : flag_(flag) {}
    ~MergeRunningReset() { flag_.store(false); }
    MergeRunningReset(const MergeRunningReset&) = delete;
    MergeRunningReset& operator=(const MergeRunningReset&) = delete;

private:
    std::atomic<bool>& flag_;
};

// A null trigger matches no name, so RecordMergeStart counts it as forced.
bool TriggerIs(const char* trigger, const char* name) { return trigger != nullptr && std::strcmp(trigger, name) == 0; }

// The figures a merge records as it starts; index_lock exclusive.
void RecordMergeStart(const Engine& engine, MergeTotals& metrics, const char* trigger, uint64_t start_tick) {
    metrics.attempts += 1;
    if (TriggerIs(trigger, "deleted_ratio")) {
        metrics.deleted_triggers += 1;
    } else if (TriggerIs(trigger, "structural_threshold")) {
        metrics.structural_triggers += 1;
    } else if (TriggerIs(trigger, "delta_threshold")) {
        metrics.delta_triggers += 1;
    } else if (TriggerIs(trigger, "quiet_changes")) {
        metrics.quiet_triggers += 1;
    } else {
        metrics.forced_triggers += 1;
    }
    metrics.tick = start_tick;
    // Stays 0 before the first merge and when the tick reads lower than the last one, where the
    // subtraction would wrap around.
    metrics.since_previous_ms =
        engine.last_merge_tick != 0 && start_tick >= engine.last_merge_tick ? start_tick - engine.last_merge_tick : 0;
    metrics.nodes = static_cast<uint64_t>(engine.NodeCount());
    metrics.deleted = engine.deleted_count;
    metrics.base_pool_chars = engine.base.header != nullptr ? engine.base.header->name_units : 0;
    metrics.pool_chars = engine.overlay.names.size();
    metrics.pool_waste_chars = engine.name_waste;
    metrics.struct_changes = engine.structural_changes;
    uint64_t delta_bytes = 0;
    for (const auto& [key, log] : engine.delta_logs) {
        if (log->IsOpen()) delta_bytes += log->EndPosition();
    }
    metrics.delta_bytes = delta_bytes;
}

}  // namespace

// The extra 1 keeps the total above zero for a log whose records are all still unwritten.
uint64_t Engine::DeltaLogBytes() const {
    uint64_t total = 0;
    for (const auto& [key, log] : delta_logs) {
        total += log->EndPosition();
        if (!log->PendingBytes().empty()) total += 1;
    }
    return total;
}

// Takes no lock itself, although Merge changes structural_changes and last_merge_tick under
// index_lock.
const char* Engine::MergeTriggerNow(uint64_t now) const {
    MergeTriggerState state;
    state.node_count = NodeCount();
    state.deleted_count = deleted_count;
    state.structural_changes = structural_changes;
    state.delta_bytes = DeltaLogBytes();
    state.last_change_tick = last_change_tick;
    state.last_merge_tick = last_merge_tick;
    state.now = now;
    return ChooseMergeTrigger(state);
}

void Engine::Merge(bool force, const char* trigger) {
    // A second caller leaves at once instead of waiting. The reset object comes after this test,
    // because a caller that lost the exchange would otherwise clear the flag of the merge still
    // running.
    if (merge_running.exchange(true)) return;
    const MergeRunningReset running_reset(merge_running);
    const uint64_t now = volume_access.GetTickCount64();
    // The wait after a failure holds back forced merges too. A committed merge sets merge_retry_at
    // to 0, which lets the next call past this line.
    if (now < merge_retry_at) return;
    // With the last merge at tick 1000000, an unforced call at 1500000 returns here and one at
    // 1600000 goes on. A last_merge_tick of 0 means there is no merge to keep a distance from.
    if (!force && last_merge_tick != 0 && now - last_merge_tick < kMergeMinimumIntervalMs) return;
    const std::wstring path = CurrentSnapshotPath();
    if (path.empty()) return;
    // Made before any table is, so that a merge failing for want of memory can still clean up.
    const std::wstring temporary = path + L".tmp";

    const diag::CurrentOperationScope operation_scope(diag::NewOperationId());
    const uint64_t operation = diag::CurrentOperation();
    const uint64_t start_tick = volume_access.GetTickCount64();
    const StageClock stage_start = BeginStageTiming();
    // Read now for the closing report, because a commit sets structural_changes to 0.
    const uint64_t pending = structural_changes;
    const uint64_t kept_built = base_built;
    SampleProcessMemory(stage_metrics.memory, MemoryPoint::MergeBefore);
    // The new base needs a stamp of its own even within the second of the one it replaces or after
    // the clock went back: the delta logs are told apart by stamp, and a log kept under the old
    // stamp would continue, and at the next start be replayed onto, ids that now name other nodes.
    const uint64_t built = std::max(kept_built + 1, volume_access.UnixTimeNow());
    TraceSearchEvent("filename_merge_begin", commit_count.load(), {});

    NodeTables tables;
    std::vector<VolState> volume_copies;
    uint32_t error = 0;
    bool flattened = false;
    {
        // The lock covers the copying only. The file is written after this block, so users of the
        // index do not wait for the disk.
        std::lock_guard exclusive(index_lock);
        if (NodeCount() == 0) {
            TraceSearchEvent("filename_merge_empty", commit_count.load(), {});
            EndStageTiming(stage_metrics, StageId::Merge, stage_start, 0, 0, "empty", 0);
            return;
        }
        if (IndexDiagnosticsEnabled()) RecordMergeStart(*this, stage_metrics.maintenance.merge, trigger, start_tick);
        // The flatten only reads the index, so running out of memory part way leaves it as it was.
        try {
            flattened = FlattenTables(tables, volume_copies);
        } catch (const std::bad_alloc&) {
            tables = NodeTables{};
            // Swapping with an empty vector gives the storage back, which clear() would not do.
            std::vector<VolState>().swap(volume_copies);
            error = ERROR_NOT_ENOUGH_MEMORY;
        }
        if (flattened) {
            SampleProcessMemory(stage_metrics.memory, MemoryPoint::MergeFlattened);
            // Set before the lock is released, so whoever takes it next already finds the stamp of
            // the base being written. If the merge fails, kept_built is put back.
            base_built = built;
        }
    }

    bool written = false;
    if (flattened) {
        try {
            written = WriteSnapshot(path, tables, volume_copies, built);
            // Read at once, before another system call can overwrite the thread's last error.
            if (!written) error = GetLastError();
        } catch (const std::bad_alloc&) {
            // The writer's own failures remove the file; this one left it behind half written.
            DeleteFileW(temporary.c_str());
            error = ERROR_NOT_ENOUGH_MEMORY;
        }
    }

    bool committed = false;
    uint64_t retry = 0;
    {
        std::lock_guard exclusive(index_lock);
        if (written) {
            if (PublishSnapshot(path)) {
                committed = true;
                // Cleared only after the snapshot is published. A failed merge keeps the count, so
                // the same trigger can hold again once the retry wait is over.
                structural_changes = 0;
                last_merge_tick = volume_access.GetTickCount64();
                OpenDeltaLogs();
            } else {
                error = GetLastError();
            }
        }
        if (!committed) {
            // The old base stays in service, so its stamp has to return with it.
            base_built = kept_built;
            // The delay is worked out from the failures before this one, so the count goes up
            // afterwards: the first failure waits 5 s, the second 10 s.
            retry = MergeRetryDelayMs(merge_failures);
            merge_failures += 1;
            merge_retry_at = volume_access.GetTickCount64() + retry;
            // Covers steps that reported failure without an error code, so that a failed merge is
            // never logged with error 0.
            if (error == 0) error = ERROR_WRITE_FAULT;
        }
    }
    if (committed) {
        if (IsMachineScope()) {
            try {
                // Runs without index_lock, on the tables flattened above; only attaching the
                // shards takes the lock again. The merge counts as committed whatever happens
                // here, so a shard failure leads to no retry wait.
                PublishVolumeShards(tables, volume_copies, built);
            } catch (const std::bad_alloc&) {
                // Like any failed volume shard: the previous shards stay and are not attached.
                FailOperation("filename_publish_volume_shard_failed", ERROR_NOT_ENOUGH_MEMORY, path);
            }
        }
        std::lock_guard exclusive(index_lock);
        if (IsMachineScope()) AttachVolumeShards();
        merge_failures = 0;
        merge_retry_at = 0;
    }

    TraceSearchEvent(committed ? "filename_merge_done" : "filename_merge_failed", commit_count.load(), {});
    const uint64_t end_tick = volume_access.GetTickCount64();
    diag::RecordEvent("index_merge_end",
                      {{"operation", operation},
                       {"trigger", MergeTriggerCode(trigger)},
                       {"outcome", committed ? 0u : 1u},
                       {"error", error},
                       {"pending", pending},
                       {"elapsed_ms", end_tick >= start_tick ? end_tick - start_tick : 0},
                       {"failures", merge_failures},
                       {"retry_ms", retry}},
                      committed ? 0 : diag::kSeverityFailure);
    EndStageTiming(stage_metrics, StageId::Merge, stage_start, pending, error, trigger != nullptr ? trigger : "", 0);
    if (IndexDiagnosticsEnabled()) {
        MergeTotals& figures = stage_metrics.maintenance.merge;
        const StageClock end = BeginStageTiming();
        // Stays 0 when the start carries no wall time or the end reads lower than the start.
        figures.last_wall_us =
            stage_start.wall_us != 0 && end.wall_us >= stage_start.wall_us ? end.wall_us - stage_start.wall_us : 0;
        figures.last_committed = committed;
    }
    SampleDiagnostics();
    WriteStageTotals(stage_metrics, false, volume_access);
}

}  // namespace quorl::index

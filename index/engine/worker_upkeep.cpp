// What the worker looks after besides the changes themselves: the volume list, the delta logs and
// the merges.

#include <windows.h>

#include <memory>
#include <mutex>

#include "index/engine/delta_log.h"
#include "index/engine/engine.h"
#include "index/engine/index_directory.h"
#include "index/engine/merge_policy.h"
#include "index/host/stage_timing.h"

namespace quorl::index {

bool Engine::ReloadVolumeList(WorkerState& state, uint64_t now) {
    // A single folder has no volumes to list.
    if (!index_root_override.empty()) return false;
    // The first call passes, and so does a tick below the last one, where the unsigned difference
    // would mean nothing.
    if (state.last_periodic != 0 && (now < state.last_periodic || now - state.last_periodic < kVolumeListReloadMs)) {
        return false;
    }
    const StageClock start = BeginStageTiming();
    IndexConfig config;
    // In machine scope a configuration that cannot be loaded keeps the previous list. The time is
    // noted all the same, so the next attempt comes a full interval later.
    if (!IsMachineScope() || volume_access.LoadConfiguration(config)) state.wanted = ListIndexedVolumes(config);
    EndStageTiming(stage_metrics, StageId::Topology, start, state.wanted.size(), 0, "periodic", 0);
    state.last_periodic = now;
    return true;
}

void Engine::FlushDeltaLogs() {
    const StageClock start = BeginStageTiming();
    bool failed = false;
    for (auto& [letter, log] : delta_logs) {
        // One log's failure does not stop the others from being flushed.
        if (log && !log->Flush()) failed = true;
    }
    if (failed) SetStatusText(L"索引更新暂时无法保存，正在等待重试；请检查磁盘空间和权限");
    // Set after a failure too, so that it marks the last attempt, not the last success.
    last_delta_flush_tick = volume_access.GetTickCount64();
    EndStageTiming(stage_metrics, StageId::DeltaFlush, start, 0, failed ? ERROR_WRITE_FAULT : 0,
                   failed ? "write_failed" : "scheduled", 0);
}

// Returns the trigger it merged for, or null when no merge was due, in which case the overlay's
// names are compacted under the same lock. Merge is called after the lock is released.
const char* Engine::MaintainMerge(uint64_t now) {
    const char* trigger = nullptr;
    {
        std::lock_guard exclusive(index_lock);
        if (now >= merge_retry_at) trigger = MergeTriggerNow(now);
        if (trigger == nullptr) {
            CompactOverlayNames(now);
            return nullptr;
        }
    }
    Merge(MergeTriggerForces(trigger), trigger);
    return trigger;
}

}  // namespace quorl::index

// What a full rebuild reports at its end: its stage time, "index_rebuild_end" and, for a failure
// other than a stop, "index_rebuild_failed"; then the stage totals, at most once a minute.

#include <windows.h>

#include <cstring>

#include "core/runtime_log.h"
#include "index/engine/engine.h"
#include "index/engine/stage_totals_writer.h"
#include "index/host/stage_timing.h"

namespace quorl::index {

// Null and any unlisted text share code 0, so 0 cannot tell a missing reason from a new one. The
// match is on exact, case-sensitive content.
uint32_t RebuildReasonCode(const char* reason) {
    if (reason == nullptr) return 0;
    if (std::strcmp(reason, "cold_start") == 0) return 1;
    if (std::strcmp(reason, "startup_stale") == 0) return 2;
    if (std::strcmp(reason, "snapshot_upgrade") == 0) return 3;
    return 0;
}

void Engine::RebuildReport(const RebuildRun& run) {
    // A cleared `running` overrides run.error, even when that is 0, so a rebuild that ended during
    // a stop is reported as aborted and raises no failure event.
    const uint32_t error = running.load() ? run.error : ERROR_OPERATION_ABORTED;
    const uint64_t nodes = indexed_count.load();
    EndStageTiming(stage_metrics, StageId::Rebuild, run.stage_start, nodes, error, run.reason, 0);
    const uint64_t now = volume_access.GetTickCount64();
    // 0 is success, 1 a failure and 2 a stop: error 5 gives 1, ERROR_OPERATION_ABORTED gives 2.
    const uint32_t outcome = error == ERROR_OPERATION_ABORTED ? 2u : (error != 0 ? 1u : 0u);
    // elapsed_ms falls back to 0 when the clock reads below start_tick, because the unsigned
    // subtraction would otherwise wrap to a huge value.
    diag::RecordEvent("index_rebuild_end",
                      {{"operation", diag::CurrentOperation()},
                       {"nodes", nodes},
                       {"elapsed_ms", now >= run.start_tick ? now - run.start_tick : 0},
                       {"error", error},
                       {"outcome", outcome},
                       {"used_mft", run.used_mft ? 1u : 0u}},
                      0);
    if (error != 0 && error != ERROR_OPERATION_ABORTED) {
        diag::RecordEvent("index_rebuild_failed", {{"operation", diag::CurrentOperation()}, {"error", error}},
                          diag::kSeverityFailure);
    }
    WriteStageTotals(stage_metrics, false, volume_access);
}

}  // namespace quorl::index

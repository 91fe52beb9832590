#pragma once

// When the engine folds its changes into a new base, and how long it waits after failed merges.
// Pure functions of the figures they are given, so the worker's decision and the retry waits are
// tested without an index.

#include <cstdint>

namespace quorl::index {

// A merge is due at once when this share of the nodes is deleted, this many structural changes
// are pending or the delta logs grow this large; pending changes are merged after this long quiet.
inline constexpr uint64_t kMergeStructuralThreshold = 100000;
inline constexpr uint64_t kMergeDeltaThresholdBytes = 67108864;
inline constexpr uint64_t kMergeQuietMs = 600000;
// An unforced merge comes no sooner than this after the last one.
inline constexpr uint64_t kMergeMinimumIntervalMs = 600000;

inline constexpr uint64_t kMergeFirstRetryMs = 5000;
inline constexpr uint64_t kMergeLongestRetryMs = 600000;

// What the trigger decision reads of the engine.
struct MergeTriggerState {
    int32_t node_count = 0;
    uint64_t deleted_count = 0;
    uint64_t structural_changes = 0;
    uint64_t delta_bytes = 0;       // the logs' written bytes, plus 1 per log with unwritten records
    uint64_t last_change_tick = 0;  // 0 = no change
    uint64_t last_merge_tick = 0;
    uint64_t now = 0;
};

// The first trigger that holds: "deleted_ratio", "structural_threshold", "delta_threshold" or
// "quiet_changes"; null when none does.
const char* ChooseMergeTrigger(const MergeTriggerState& state) noexcept;

// Every trigger but the quiet one skips the minimum interval after the last merge.
bool MergeTriggerForces(const char* trigger) noexcept;

// The value logged for a trigger: 1 "forced", 2 "deleted_ratio", 3 "structural_threshold",
// 4 "delta_threshold", 5 "quiet_changes"; 0 for any other name and for none.
uint32_t MergeTriggerCode(const char* trigger) noexcept;

// The wait after a failure that follows `failures_before` failures in a row: 5 s, doubling, and
// 600 s from the eighth failure on.
uint64_t MergeRetryDelayMs(uint32_t failures_before) noexcept;

}  // namespace quorl::index

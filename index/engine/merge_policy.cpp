/*
 * Decides when a merge is due, which number its trigger is logged under and how long to wait after
 * a failure. Triggers are compared by their text, so the names ChooseMergeTrigger returns have to
 * match kTriggerNames.
 */
#include "index/engine/merge_policy.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace quorl::index {

namespace {

// A name's position plus 1 is its logged value, so reordering would change the meaning of logged
// codes.
constexpr const char* kTriggerNames[] = {"forced", "deleted_ratio", "structural_threshold", "delta_threshold",
                                         "quiet_changes"};
constexpr uint32_t kLongestRetryDoubling = 7;

}  // namespace

const char* ChooseMergeTrigger(const MergeTriggerState& state) noexcept {
    // The division drops the remainder: with 95 nodes the limit is 9, so 10 deleted nodes trigger
    // a merge.
    if (state.node_count > 0 && state.deleted_count > static_cast<uint64_t>(state.node_count / 10)) {
        return "deleted_ratio";
    }
    if (state.structural_changes >= kMergeStructuralThreshold) return "structural_threshold";
    if (state.delta_bytes >= kMergeDeltaThresholdBytes) return "delta_threshold";
    // A tick older than the one compared with counts as no time passed, never as a wrap-around.
    const auto since = [&state](uint64_t tick) { return state.now >= tick ? state.now - tick : 0; };
    if (state.structural_changes > 0 && state.last_change_tick != 0 && since(state.last_change_tick) >= kMergeQuietMs &&
        since(state.last_merge_tick) >= kMergeQuietMs) {
        return "quiet_changes";
    }
    return nullptr;
}

bool MergeTriggerForces(const char* trigger) noexcept {
    return trigger == nullptr || std::strcmp(trigger, "quiet_changes") != 0;
}

uint32_t MergeTriggerCode(const char* trigger) noexcept {
    if (trigger == nullptr) return 0;
    for (uint32_t i = 0; i < std::size(kTriggerNames); ++i) {
        if (std::strcmp(trigger, kTriggerNames[i]) == 0) return i + 1;
    }
    return 0;
}

uint64_t MergeRetryDelayMs(uint32_t failures_before) noexcept {
    // The eighth failure has 7 before it: 5000 << 7 is 640000, cut to 600000. Limiting the shift
    // keeps longer rows of failures from overflowing.
    const uint64_t doubled = kMergeFirstRetryMs << std::min(failures_before, kLongestRetryDoubling);
    return std::min(doubled, kMergeLongestRetryMs);
}

}  // namespace quorl::index

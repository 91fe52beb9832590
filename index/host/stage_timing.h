#pragma once

// Wall-clock and CPU time spent by the index worker in each of its stages, collected only while
// index diagnostics are on or the runtime event log runs, so that an ordinary run pays nothing.

#include <array>
#include <cstdint>
#include <string>

namespace quorl::index {

enum class StageSlot : uint32_t {
    Wait = 0,
    Topology = 1,
    Journal = 2,
    Notify = 3,
    DeltaFlush = 4,
    Merge = 5,
    Rebuild = 6,
    Recovery = 7,
    NamePoolCompact = 8,
};

inline constexpr size_t kStageSlotCount = 9;

// The names the slots are reported under.
const char* StageSlotName(StageSlot slot);

// The start of one timed call: QueryPerformanceCounter and thread CPU time, both in microseconds.
struct StageStart {
    uint64_t wall_us = 0;
    uint64_t cpu_us = 0;
};

// The totals of one slot.
struct StageTotals {
    uint64_t calls = 0;
    uint64_t wall_us = 0;
    uint64_t cpu_us = 0;
    uint64_t changes = 0;
    uint64_t errors = 0;
    uint32_t last_error = 0;
    std::string label;
    uint16_t tag = 0;  // a drive letter, or 0
};

// The stage record of one engine; its owner guards it (the worker alone writes it).
struct StageMetrics {
    std::array<StageTotals, kStageSlotCount> slots{};
};

// Whether stage times are taken now: index diagnostics on, or the runtime event log running.
bool StageTimingActive();

// Zeros unless stage timing is active.
StageStart BeginStageTiming();

// Adds one call since `start` to the slot when stage timing is active: the wall and CPU time, the
// changes, and an error when `error` is not 0; keeps the label and the tag.
void EndStageTiming(StageMetrics& metrics, StageSlot slot, const StageStart& start, uint64_t changes, uint32_t error,
                    const char* label, uint16_t tag);

}  // namespace quorl::index

#pragma once

// What the engine keeps about its merges and its process's memory while index diagnostics are on:
// the figures of the last merges and six points at which the working set and private commit are
// sampled. Without diagnostics nothing here is touched, so an ordinary run pays nothing.

#include <array>
#include <cstddef>
#include <cstdint>

namespace quorl::index {

// The figures of the merges; each one updates them from its start, the last two at its end.
struct MergeMetrics {
    uint64_t attempts = 0;
    uint64_t deleted_triggers = 0;
    uint64_t structural_triggers = 0;
    uint64_t delta_triggers = 0;
    uint64_t quiet_triggers = 0;
    uint64_t forced_triggers = 0;  // "forced" and every name that is none of the four above
    uint64_t tick = 0;             // GetTickCount64 when the last merge started
    uint64_t since_previous_ms = 0;
    uint64_t last_wall_us = 0;
    bool last_committed = false;
    uint64_t nodes = 0;
    uint64_t deleted = 0;
    uint64_t base_pool_chars = 0;
    uint64_t pool_chars = 0;
    uint64_t pool_waste_chars = 0;
    uint64_t struct_changes = 0;
    uint64_t delta_bytes = 0;
};

// The sampling points, in the order they are reported.
enum class MemoryPoint : uint32_t {
    ChangeFlushBefore = 0,
    ChangeFlushSnapshot = 1,
    ChangeFlushAfter = 2,
    MergeBefore = 3,
    MergeFlattened = 4,
    TimingFlush = 5,
};

inline constexpr size_t kMemoryPointCount = 6;

// The name a point is reported under ("change_flush_before" ... "timing_flush").
const char* MemoryPointName(MemoryPoint point);

// One point's samples: how many were taken and failed, and the last and largest figures.
struct MemorySample {
    uint64_t calls = 0;
    uint64_t failures = 0;
    uint64_t tick = 0;
    uint64_t working_set_bytes = 0;
    uint64_t private_commit_bytes = 0;
    uint64_t max_working_set_bytes = 0;
    uint64_t max_private_commit_bytes = 0;
};

struct MemoryPoints {
    std::array<MemorySample, kMemoryPointCount> slots{};
};

// Takes one sample of this process's working set and private commit into the point's slot; does
// nothing while index diagnostics are off. A failed query counts as a failure and keeps the last
// figures.
void SampleProcessMemory(MemoryPoints& points, MemoryPoint point);

}  // namespace quorl::index

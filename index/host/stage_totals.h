#pragma once

// The diagnostics record of one index engine: the running totals of each kind of recurring work
// (a "stage"), the memory figures the engine keeps beside them and the counters of its merges and
// name-pool compactions. The engine owns one and is its only writer; the snapshot writer reports
// it to the runtime event log and the timing log. Plain values only, so that the engine can hold
// it without depending on the host.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace quorl::index {

// The stages by number, the index of their slot.
enum class StageId : uint32_t {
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

inline constexpr size_t kStageCount = 9;

// The name a stage is reported under ("wait" ... "name_pool_compact"); empty for no stage.
const char* StageName(StageId stage);

// The running totals of one stage.
struct StageSlot {
    uint64_t calls = 0;
    uint64_t wall_us = 0;
    uint64_t cpu_us = 0;
    uint64_t changes = 0;
    uint64_t errors = 0;
    int32_t last_error = 0;  // the last non-zero error passed in
    uint16_t tag = 0;        // the last tag passed in: a drive letter, or 0
    // The last reason passed in; a static text owned by the caller, null before the first end.
    const char* reason = nullptr;
};

// The points at which the process's memory is sampled, in the order they are reported.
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

// One point's samples: how many were taken and failed, and the last good and largest figures.
struct MemorySample {
    uint64_t calls = 0;
    uint64_t failures = 0;
    uint64_t tick = 0;
    uint64_t working_set_bytes = 0;
    uint64_t private_commit_bytes = 0;
    uint64_t max_working_set_bytes = 0;
    uint64_t max_private_commit_bytes = 0;
};

// What the engine holds in memory as last sampled, and the memory points.
struct MemoryTotals {
    uint64_t containers_tick = 0;  // when the figures of the index's containers were sampled
    uint64_t feed_records = 0;     // records in the index feed's change journal
    uint64_t feed_page_capacity_bytes = 0;
    uint64_t history_records = 0;  // entries the change feeds hold, at their last flush
    uint64_t history_vector_capacity_bytes = 0;
    uint64_t history_tick = 0;
    uint64_t flush_snapshot_records = 0;  // entries that flush copied for writing
    uint64_t aggregate_mapped_file_bytes = 0;
    uint64_t shard_mapped_file_bytes = 0;
    uint64_t overlay_nodes = 0;
    uint64_t overlay_patches = 0;
    uint64_t usn_streams = 0;  // journal watchers
    uint64_t usn_queue_packets = 0;
    uint64_t usn_queue_payload_bytes = 0;
    uint64_t usn_queue_capacity_bytes = 0;
    uint64_t usn_queue_charged_bytes = 0;
    uint64_t usn_sum_stream_peak_capacity_bytes = 0;
    uint64_t usn_sum_stream_peak_charged_bytes = 0;
    uint64_t usn_queue_overflows = 0;
    std::array<MemorySample, kMemoryPointCount> points{};

    MemorySample& Point(MemoryPoint point) { return points[static_cast<size_t>(point)]; }
    const MemorySample& Point(MemoryPoint point) const { return points[static_cast<size_t>(point)]; }

    // {"retained":{the 19 figures},"points":{each point by name:{its 7 figures}}}, compact.
    std::string ToJson() const;
};

// The figures of the merges; each non-empty merge updates them from its start, the last two at
// its end.
struct MergeTotals {
    uint64_t attempts = 0;
    uint64_t deleted_triggers = 0;
    uint64_t structural_triggers = 0;
    uint64_t delta_triggers = 0;
    uint64_t quiet_triggers = 0;
    uint64_t forced_triggers = 0;  // "forced" and every name that is none of the four above
    uint64_t tick = 0;             // the tick count when the last merge started
    uint64_t since_previous_ms = 0;
    uint64_t last_wall_us = 0;
    uint64_t nodes = 0;
    uint64_t deleted = 0;
    uint64_t base_pool_chars = 0;
    uint64_t pool_chars = 0;
    uint64_t pool_waste_chars = 0;
    uint64_t struct_changes = 0;
    uint64_t delta_bytes = 0;
    bool last_committed = false;
};

// The figures of the overlay name pool's compactions.
struct NamePoolTotals {
    uint64_t attempts = 0;
    uint64_t successes = 0;
    uint64_t failures = 0;
    uint64_t tick = 0;  // of the last attempt
    uint64_t waste_chars = 0;
    uint64_t before_chars = 0;
    uint64_t after_chars = 0;
    uint64_t before_capacity_bytes = 0;
    uint64_t after_capacity_bytes = 0;
    uint64_t reclaimed_chars = 0;  // summed over every compaction
};

struct MaintenanceTotals {
    MergeTotals merge;
    NamePoolTotals name_pool;

    // {"merge":{...},"name_pool":{...}}, compact; "last_committed" as 1 or 0 after "last_wall_us".
    std::string ToJson() const;
};

// Everything one engine reports; nothing resets it, so a snapshot holds the totals since the
// engine was made.
struct StageTotals {
    std::array<StageSlot, kStageCount> stages{};
    // The tick count of the last snapshot that passed the once-a-minute gate; 0 before the first.
    uint64_t last_write_tick = 0;
    MemoryTotals memory;
    MaintenanceTotals maintenance;

    StageSlot& Stage(StageId stage) { return stages[static_cast<size_t>(stage)]; }
    const StageSlot& Stage(StageId stage) const { return stages[static_cast<size_t>(stage)]; }
};

// Appends one member to an open JSON object: a comma unless the text ends with "{", then the key
// in double quotes, a colon and the value in decimal.
void AppendCountField(std::string& text, const char* key, uint64_t value);

}  // namespace quorl::index

/*
 * Turns the engine's running totals into compact JSON text and gives stages and memory points
 * their reported names. Both ToJson methods build one string from front to back: literals open and
 * close the objects, and AppendCountField adds the numbers between them. That helper decides about
 * a comma from the last character alone, so the order of the appends is what keeps the text valid.
 * The totals are only read here, and every call builds its text anew.
 */
#include "index/host/stage_totals.h"

#include <charconv>

namespace quorl::index {

const char* StageName(StageId stage) {
    // One name per stage, in the order of the StageId numbers. A new stage needs its name here and
    // a larger kStageCount; raising the count alone would leave a null pointer at the end, which
    // the range check below lets through.
    static constexpr const char* kNames[kStageCount] = {
        "wait", "topology", "journal", "notify", "delta_flush", "merge", "rebuild", "recovery", "name_pool_compact"};
    const auto index = static_cast<size_t>(stage);
    return index < kStageCount ? kNames[index] : "";
}

const char* MemoryPointName(MemoryPoint point) {
    // Ordered like MemoryPoint, since ToJson casts its loop index straight to a point and writes
    // the name found here as the JSON key.
    static constexpr const char* kNames[kMemoryPointCount] = {
        "change_flush_before", "change_flush_snapshot", "change_flush_after",
        "merge_before",        "merge_flattened",       "timing_flush"};
    const auto index = static_cast<size_t>(point);
    return index < kMemoryPointCount ? kNames[index] : "";
}

// The key is copied as it stands, without JSON escaping, so it must hold no quotes, backslashes or
// control characters.
void AppendCountField(std::string& text, const char* key, uint64_t value) {
    // The empty test comes first because back() needs a character. Starting from "{", a = 1 and
    // then b = 20 give {"a":1,"b":20 and the closing brace is left to the caller.
    if (text.empty() || text.back() != '{') text += ',';
    text += '"';
    text += key;
    text += "\":";
    // The largest 64-bit value has 20 digits, so to_chars always has room and its error code needs
    // no check. It writes no terminator, hence the append by range below.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof(digits), value).ptr;
    text.append(digits, end);
}

std::string MemoryTotals::ToJson() const {
    std::string text = "{\"retained\":{";
    AppendCountField(text, "containers_tick", containers_tick);
    AppendCountField(text, "feed_records", feed_records);
    AppendCountField(text, "feed_page_capacity_bytes", feed_page_capacity_bytes);
    AppendCountField(text, "history_records", history_records);
    AppendCountField(text, "history_vector_capacity_bytes", history_vector_capacity_bytes);
    AppendCountField(text, "history_tick", history_tick);
    AppendCountField(text, "flush_snapshot_records", flush_snapshot_records);
    AppendCountField(text, "aggregate_mapped_file_bytes", aggregate_mapped_file_bytes);
    AppendCountField(text, "shard_mapped_file_bytes", shard_mapped_file_bytes);
    AppendCountField(text, "overlay_nodes", overlay_nodes);
    AppendCountField(text, "overlay_patches", overlay_patches);
    AppendCountField(text, "usn_streams", usn_streams);
    AppendCountField(text, "usn_queue_packets", usn_queue_packets);
    AppendCountField(text, "usn_queue_payload_bytes", usn_queue_payload_bytes);
    AppendCountField(text, "usn_queue_capacity_bytes", usn_queue_capacity_bytes);
    AppendCountField(text, "usn_queue_charged_bytes", usn_queue_charged_bytes);
    AppendCountField(text, "usn_sum_stream_peak_capacity_bytes", usn_sum_stream_peak_capacity_bytes);
    AppendCountField(text, "usn_sum_stream_peak_charged_bytes", usn_sum_stream_peak_charged_bytes);
    AppendCountField(text, "usn_queue_overflows", usn_queue_overflows);
    // The comma between the two objects is part of the literal, because AppendCountField puts
    // commas only before number fields.
    text += "},\"points\":{";
    for (size_t i = 0; i < kMemoryPointCount; ++i) {
        const MemorySample& sample = points[i];
        // Each point is an object, so its separator is written by hand: none before the first,
        // then one before each of the other five.
        if (i != 0) text += ',';
        text += '"';
        text += MemoryPointName(static_cast<MemoryPoint>(i));
        // Ending on an open brace lets "calls" follow without a comma.
        text += "\":{";
        AppendCountField(text, "calls", sample.calls);
        AppendCountField(text, "failures", sample.failures);
        AppendCountField(text, "tick", sample.tick);
        AppendCountField(text, "working_set_bytes", sample.working_set_bytes);
        AppendCountField(text, "private_commit_bytes", sample.private_commit_bytes);
        AppendCountField(text, "max_working_set_bytes", sample.max_working_set_bytes);
        AppendCountField(text, "max_private_commit_bytes", sample.max_private_commit_bytes);
        text += '}';
    }
    text += "}}";
    return text;
}

std::string MaintenanceTotals::ToJson() const {
    std::string text = "{\"merge\":{";
    AppendCountField(text, "attempts", merge.attempts);
    AppendCountField(text, "deleted_triggers", merge.deleted_triggers);
    AppendCountField(text, "structural_triggers", merge.structural_triggers);
    AppendCountField(text, "delta_triggers", merge.delta_triggers);
    AppendCountField(text, "quiet_triggers", merge.quiet_triggers);
    AppendCountField(text, "forced_triggers", merge.forced_triggers);
    AppendCountField(text, "tick", merge.tick);
    AppendCountField(text, "since_previous_ms", merge.since_previous_ms);
    AppendCountField(text, "last_wall_us", merge.last_wall_us);
    AppendCountField(text, "last_committed", merge.last_committed ? 1 : 0);
    AppendCountField(text, "nodes", merge.nodes);
    AppendCountField(text, "deleted", merge.deleted);
    AppendCountField(text, "base_pool_chars", merge.base_pool_chars);
    AppendCountField(text, "pool_chars", merge.pool_chars);
    AppendCountField(text, "pool_waste_chars", merge.pool_waste_chars);
    AppendCountField(text, "struct_changes", merge.struct_changes);
    AppendCountField(text, "delta_bytes", merge.delta_bytes);
    // Closes "merge" and opens "name_pool"; the open brace at the end again keeps a comma away
    // from the first field.
    text += "},\"name_pool\":{";
    AppendCountField(text, "attempts", name_pool.attempts);
    AppendCountField(text, "successes", name_pool.successes);
    AppendCountField(text, "failures", name_pool.failures);
    AppendCountField(text, "tick", name_pool.tick);
    AppendCountField(text, "waste_chars", name_pool.waste_chars);
    AppendCountField(text, "before_chars", name_pool.before_chars);
    AppendCountField(text, "after_chars", name_pool.after_chars);
    AppendCountField(text, "before_capacity_bytes", name_pool.before_capacity_bytes);
    AppendCountField(text, "after_capacity_bytes", name_pool.after_capacity_bytes);
    AppendCountField(text, "reclaimed_chars", name_pool.reclaimed_chars);
    text += "}}";
    return text;
}

}  // namespace quorl::index

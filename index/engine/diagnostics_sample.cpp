// The engine's sample of what it holds in memory, reported with the stage totals.

#include <mutex>
#include <shared_mutex>

#include "index/engine/engine.h"
#include "index/host/index_diagnostics.h"

namespace quorl::index {

// Fills the memory part of the stage metrics from the change journal, the mapped files, the
// overlay and the per-volume journal queues, and does nothing when diagnostics are off. The shared
// index lock is held to the end, and each queue's own mutex is taken inside it, one at a time. The
// queue totals therefore add up readings taken one after another, not at one instant.
void Engine::SampleDiagnostics() {
    if (!IndexDiagnosticsEnabled()) return;
    MemoryTotals& memory = stage_metrics.memory;
    std::shared_lock shared(index_lock);
    memory.containers_tick = volume_access.GetTickCount64();
    memory.feed_records = change_journal.count;
    uint64_t feed_bytes = 0;
    // Capacity counts what a block has reserved, so a block of 10 used bytes with room for 64 adds
    // 64.
    for (const ChangeJournal::Block& block : change_journal.blocks) feed_bytes += block.bytes.capacity();
    memory.feed_page_capacity_bytes = feed_bytes;
    memory.aggregate_mapped_file_bytes = base.mapped_size;
    uint64_t shard_bytes = 0;
    for (const ShardEntry& shard : volume_shards) {
        if (shard.mapped) shard_bytes += shard.mapped->mapped_size;
    }
    memory.shard_mapped_file_bytes = shard_bytes;
    memory.overlay_nodes = overlay.nodes.size();
    memory.overlay_patches = overrides.size();

    // Counts entries with a null watcher too, though the loop below skips them.
    memory.usn_streams = journal_watchers.size();
    // The loop adds to these fields in place, so without the reset a second sample would pile onto
    // the first.
    memory.usn_queue_packets = 0;
    memory.usn_queue_payload_bytes = 0;
    memory.usn_queue_capacity_bytes = 0;
    memory.usn_queue_charged_bytes = 0;
    memory.usn_sum_stream_peak_capacity_bytes = 0;
    memory.usn_sum_stream_peak_charged_bytes = 0;
    memory.usn_queue_overflows = 0;
    for (const auto& [key, watcher] : journal_watchers) {
        if (!watcher) continue;
        std::lock_guard queue_lock(watcher->queue_mutex);
        const JournalQueue& queue = watcher->queue;
        memory.usn_queue_packets += queue.count;
        memory.usn_queue_payload_bytes += queue.bytes;
        memory.usn_queue_capacity_bytes += queue.capacity;
        memory.usn_queue_charged_bytes += queue.used;
        // Streams may peak at different times: peaks of 5 and 7 give 12, even if both were never
        // that full together.
        memory.usn_sum_stream_peak_capacity_bytes += queue.peak_capacity;
        memory.usn_sum_stream_peak_charged_bytes += queue.peak_used;
        memory.usn_queue_overflows += queue.overflows;
    }
}

}  // namespace quorl::index

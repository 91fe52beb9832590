// The worker's pass over one volume's change journal: the records written since the volume's
// next USN are collected (from the volume's watcher, or read from the journal directly), checked
// whole, applied under the exclusive lock and committed with the new journal position, so that a
// restart replays the delta log exactly up to where the index is current.

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "index/engine/aligned_buffer.h"
#include "index/engine/engine.h"
#include "index/engine/journal_watcher.h"
#include "index/engine/slim_lock.h"
#include "index/engine/usn_buffer_check.h"
#include "index/engine/usn_record.h"
#include "index/host/search_trace.h"

namespace quorl::index {

namespace {

using UsnApply = Engine::UsnApply;

// The batch starts with room for one read; a direct pass takes at most 16 MiB of records and 2 s,
// a watcher drain about 1 MiB (the buffer that passes the mark is still taken), so that the worker
// returns to its other duties and queries are not held off by one long apply.
constexpr size_t kBatchReserveBytes = kJournalReadBytes;
constexpr size_t kDirectBatchBytes = 0x1000000;
constexpr uint64_t kDirectPassMs = 2000;
constexpr size_t kWatcherDrainBytes = 0x100000;
constexpr size_t kNextUsnBytes = sizeof(int64_t);

constexpr wchar_t kTrackingLostText[] = L": 的变更跟踪失效，正在重建索引…";

// What the journal answers when the records after the volume's position are gone or the journal
// was replaced: the volume cannot be followed any further and must be rebuilt.
bool IsJournalLost(uint32_t error) {
    return error == ERROR_JOURNAL_ENTRY_DELETED || error == ERROR_JOURNAL_NOT_ACTIVE ||
           error == ERROR_INVALID_PARAMETER;
}

// The records one pass collected, their journal position, and why collecting failed.
struct JournalBatch {
    AlignedBytes records;    // whole version 2 records one after another; each starts 8-aligned
    int64_t next_usn = 0;    // where the journal goes on after the records collected
    bool more = false;       // the journal holds more than this pass took
    uint32_t error = 0;      // why collecting failed; 0 when it did not
};

// Appends one read result (its next USN, then its records) to the batch when it is whole; false
// with ERROR_INVALID_DATA when it is not, and the batch as it was.
bool AppendReadResult(JournalBatch& batch, const unsigned char* data, size_t length) {
    if (length < kNextUsnBytes || length > kJournalReadBytes ||
        !UsnRecordsWellFormed(data + kNextUsnBytes, length - kNextUsnBytes)) {
        batch.error = ERROR_INVALID_DATA;
        return false;
    }
    batch.records.insert(batch.records.end(), data + kNextUsnBytes, data + length);
    std::memcpy(&batch.next_usn, data, kNextUsnBytes);
    return true;
}

// Takes the watcher's queued buffers, oldest first, until about 1 MiB of records are collected.
// A watcher that failed fails the pass with its error.
bool TakeWatcherBuffers(JournalWatcher& watcher, JournalBatch& batch) {
    std::lock_guard lock(watcher.queue_mutex);
    if (watcher.error != 0) {
        batch.error = watcher.error;
        return false;
    }
    while (!watcher.queue.buffers.empty() && batch.records.size() < kWatcherDrainBytes) {
        const std::vector<unsigned char> buffer = watcher.queue.TakeOldest();
        // The watcher refuses malformed reads before queueing them; checked again here because the
        // apply below trusts every record's lengths.
        if (!AppendReadResult(batch, buffer.data(), buffer.size())) return false;
    }
    batch.more = !watcher.queue.buffers.empty();
    return true;
}

// index_lock held exclusive for as long as the guard lives. The hold is timed from the moment the
// lock is taken until just before it is let go, and the pass keeps its longest: what a query that
// arrives meanwhile waits out.
class TimedExclusiveHold {
public:
    TimedExclusiveHold(Engine& engine, uint64_t& longest_us)
        : engine_(engine), longest_us_(longest_us), lock_(engine.index_lock), start_us_(engine.lock_hold_clock()) {}
    ~TimedExclusiveHold() {
        const uint64_t end_us = engine_.lock_hold_clock();
        if (end_us > start_us_ && end_us - start_us_ > longest_us_) longest_us_ = end_us - start_us_;
    }
    TimedExclusiveHold(const TimedExclusiveHold&) = delete;
    TimedExclusiveHold& operator=(const TimedExclusiveHold&) = delete;

private:
    Engine& engine_;
    uint64_t& longest_us_;
    std::lock_guard<SlimLock> lock_;  // taken before the start is read
    uint64_t start_us_;
};

// The pass's outcome in the journal stage's record; false with the error as the thread's last
// error unless it is 0.
bool EndJournalPass(Engine& engine, const StageClock& stage, const Engine::VolState& volume, const char* label,
                    uint64_t changes, uint32_t error) {
    EndStageTiming(engine.stage_metrics, StageId::Journal, stage, changes, error, label, volume.drive_letter);
    if (error == 0) return true;
    SetLastError(error);
    return false;
}

// Reads the journal from the batch's position until it answers no further records, a read fails,
// or the pass's budget is spent. A spent budget ends the collection with `more` set and the whole
// buffers read so far: they are applied and committed, and the next pass goes on from there, so
// that a backlog is caught up over several passes instead of forcing a rebuild.
bool ReadJournalDirect(Engine& engine, VolumeDevice& device, uint64_t journal_id, JournalBatch& batch) {
    AlignedBytes read(kJournalReadBytes);
    READ_USN_JOURNAL_DATA_V0 request{};
    request.ReasonMask = 0xFFFFFFFF;
    request.ReturnOnlyOnClose = 0;
    request.Timeout = 0;
    request.BytesToWaitFor = 0;
    request.UsnJournalID = journal_id;
    const uint64_t started = engine.volume_access.GetTickCount64();
    while (engine.running.load()) {
        // The first read always happens, so every pass moves the position on.
        if (!batch.records.empty() && engine.volume_access.GetTickCount64() - started >= kDirectPassMs) {
            batch.more = true;
            return true;
        }
        request.StartUsn = batch.next_usn;
        uint32_t returned = 0;
        const uint32_t error = device.ReadJournal(request, read.data(), kJournalReadBytes, returned);
        if (error != 0) {
            batch.error = error;
            return false;
        }
        // A read always answers at least the next USN; a shorter answer is refused as the watcher
        // refuses it, rather than taken for the end of the journal.
        const size_t record_bytes = returned >= kNextUsnBytes ? returned - kNextUsnBytes : 0;
        if (returned >= kNextUsnBytes && returned <= kJournalReadBytes &&
            batch.records.size() + record_bytes > kDirectBatchBytes) {
            // This buffer is read again by the next pass, from the position committed now.
            batch.more = true;
            return true;
        }
        if (!AppendReadResult(batch, read.data(), returned)) return false;
        if (record_bytes == 0) return true;
    }
    batch.error = ERROR_OPERATION_ABORTED;
    return false;
}

bool ReadUsnJournalPass(Engine& engine, Engine::VolState& volume, bool* changed, bool* structural,
                        const StageClock& stage, uint64_t& longest_hold_us) {
    const auto found = engine.journal_watchers.find(volume.volume_key);
    JournalWatcher* watcher = found != engine.journal_watchers.end() ? found->second.get() : nullptr;

    uint64_t journal_id = 0;
    int64_t first_usn = 0;
    {
        const TimedExclusiveHold exclusive(engine, longest_hold_us);
        volume.caught_up = false;
        journal_id = volume.journal_id;
        first_usn = volume.next_usn;
    }
    if (journal_id == 0) {
        return EndJournalPass(engine, stage, volume, "journal_unavailable", 0, ERROR_JOURNAL_NOT_ACTIVE);
    }

    JournalBatch batch;
    batch.next_usn = first_usn;
    batch.records.reserve(kBatchReserveBytes);
    bool collected = false;
    if (watcher != nullptr) {
        collected = TakeWatcherBuffers(*watcher, batch);
    } else {
        uint32_t open_error = 0;
        std::unique_ptr<VolumeDevice> device =
            engine.volume_access.Open(static_cast<wchar_t>(volume.drive_letter), VolumeOpenMode::Read, open_error);
        if (!device) {
            return EndJournalPass(engine, stage, volume, "open_failed", 0,
                                  open_error != 0 ? open_error : ERROR_OPEN_FAILED);
        }
        collected = ReadJournalDirect(engine, *device, journal_id, batch);
    }
    if (!collected && IsJournalLost(batch.error)) {
        // Read directly or by the watcher, the journal no longer holds what the volume's position
        // needs: from now on every pass reports it unavailable until the volume is rebuilt.
        const TimedExclusiveHold exclusive(engine, longest_hold_us);
        volume.journal_id = 0;
        volume.next_usn = 0;
        engine.SetStatusText(std::wstring(1, static_cast<wchar_t>(volume.drive_letter)) + kTrackingLostText);
    }
    if (!collected || !engine.running.load()) {
        // Nothing of the batch is applied: the position stays, and the records are read again.
        return EndJournalPass(engine, stage, volume, "read_failed", 0,
                              batch.error != 0 ? batch.error : ERROR_OPERATION_ABORTED);
    }
    // The worker comes back for the rest without waiting for its next wake-up.
    const HANDLE wake = watcher != nullptr ? watcher->wake : engine.wake_event.Get();
    if (batch.more && wake != nullptr) SetEvent(wake);

    const TimedExclusiveHold exclusive(engine, longest_hold_us);
    if (batch.records.empty() && batch.next_usn == first_usn) {
        volume.caught_up = true;
        return EndJournalPass(engine, stage, volume, "no_changes", 0, 0);
    }

    uint64_t applied = 0;
    bool tree_changed = false;
    bool details_changed = false;
    for (size_t offset = 0; offset < batch.records.size();) {
        if (!engine.running.load()) {
            // A stop is no failure of the journal: nothing is reported and nothing committed, and
            // the records applied so far are applied again by the next start's pass.
            SetLastError(ERROR_OPERATION_ABORTED);
            return false;
        }
        const unsigned char* record = batch.records.data() + offset;
        uint32_t record_length = 0;
        std::memcpy(&record_length, record, sizeof(record_length));
        const UsnApply result = engine.ApplyUsnLocked(volume, reinterpret_cast<const USN_RECORD_V2*>(record));
        if (result != UsnApply::Ignored) ++applied;
        if (result == UsnApply::TreeChanged) tree_changed = true;
        if (result == UsnApply::DetailsChanged) details_changed = true;
        if (volume.journal_id == 0) {
            return EndJournalPass(engine, stage, volume, "invalid_parent", applied, ERROR_INVALID_DATA);
        }
        offset += record_length;
    }

    // The log's position first: should it fail for want of memory, the volume's position has not
    // moved past what a replay would resume from.
    if (DeltaLog* log = engine.DeltaLogFor(static_cast<wchar_t>(volume.drive_letter))) {
        log->AppendJournal(journal_id, batch.next_usn);
    }
    volume.next_usn = batch.next_usn;
    // A pass that took only part of what is there has not reached the end of the journal.
    volume.caught_up = !batch.more;
    const uint64_t nodes = static_cast<uint64_t>(engine.NodeCount());
    engine.indexed_count.exchange(engine.deleted_count < nodes ? nodes - engine.deleted_count : 0);
    if (tree_changed) {
        ++engine.structural_changes;
        engine.last_change_tick = engine.volume_access.GetTickCount64();
        if (structural != nullptr) *structural = true;
    }
    if (tree_changed || details_changed) {
        if (changed != nullptr) *changed = true;
        TraceSearchEvent("filename_commit", engine.commit_count.fetch_add(1) + 1, {});
    }
    return EndJournalPass(engine, stage, volume, "apply", applied, 0);
}

}  // namespace

bool Engine::ReadUsnJournal(VolState& volume, bool* changed, bool* structural) {
    const StageClock stage = BeginStageTiming();
    uint64_t longest_hold_us = 0;
    bool current = false;
    try {
        current = ReadUsnJournalPass(*this, volume, changed, structural, stage, longest_hold_us);
    } catch (const std::bad_alloc&) {
        // The locks and the device are released by the unwinding; the volume keeps its position
        // and the worker, which would otherwise end with the service, rebuilds it instead.
        current = EndJournalPass(*this, stage, volume, "read_failed", 0, ERROR_NOT_ENOUGH_MEMORY);
    }
    // Every way out of the pass has let go of the lock by now, its holds all timed.
    journal_lock_holds.Record(longest_hold_us);
    return current;
}

}  // namespace quorl::index

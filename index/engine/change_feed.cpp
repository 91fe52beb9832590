/*
 * Keeps each user's recorded changes in memory and decides which of them stay and when they go to
 * disk. Subscribe gives a feed a lease, RecordChange appends to the feeds whose lease still runs,
 * and Flush prunes the feeds, copies the dirty ones under the mutex and writes the copies after
 * releasing it. A gap is the shared answer to lost history: a lapsed lease, entries cut by a size
 * limit and a failed write each open one.
 */
#include "index/engine/change_feed.h"

#include <cwctype>
#include <utility>

#include "index/engine/feed_paths.h"
#include "index/engine/process_memory.h"
#include "index/host/index_diagnostics.h"
#include "index/host/stage_totals.h"

namespace quorl::index {

namespace {

// Bytes reserved per entry in the figure the diagnostics report.
constexpr uint64_t kFeedEntryReportBytes = 104;

// The fixed 44 bytes are the three 64-bit and three 32-bit fields that WriteFeedFile writes plus
// the two 32-bit path lengths; a path of 10 units with no old path takes 64 bytes. The sum has to
// follow any change of that layout.
uint64_t StoredEntryBytes(const ChangeRecord& entry) {
    return kFeedEntryFixedBytes + 2 * static_cast<uint64_t>(entry.path.size()) +
           2 * static_cast<uint64_t>(entry.old_path.size());
}

}  // namespace

// A second gap replaces the first, so the end moves to seven days after the latest one.
void UserFeed::OpenGap(uint64_t now) {
    has_gap = true;
    gap_at = now;
    gap_until = now + kFeedRetentionSeconds;
    dirty = true;
}

void ChangeFeed::SetDirectory(std::wstring folder) {
    std::lock_guard lock(mutex);
    directory = std::move(folder);
}

std::wstring ChangeFeed::FeedFilePath(const std::wstring& folder, const std::wstring& sid) {
    std::wstring name = sid;
    for (wchar_t& unit : name) {
        // A SID such as S-1-5-18 passes unchanged, while a backslash or dot becomes an underscore
        // and cannot lead to another folder.
        if (!std::iswalnum(unit) && unit != L'-') unit = L'_';
    }
    return folder + L"\\changes-" + name + L".bin";
}

UserFeed& ChangeFeed::LoadedFeed(const std::wstring& sid) {
    UserFeed& feed = feeds[sid];
    LoadFeedFile(sid, feed);
    return feed;
}

void ChangeFeed::Subscribe(const std::wstring& sid, bool active) {
    if (sid.empty()) return;
    std::lock_guard lock(mutex);
    UserFeed& feed = LoadedFeed(sid);
    const uint64_t now = clocks_.UnixTimeNow();
    if (!active) {
        // Ending twice keeps the time of the first end.
        if (feed.subscribed) feed.unsubscribed_at = now;
        feed.subscribed = false;
        feed.lease_expiry = 0;
        feed.dirty = true;
        return;
    }
    const bool lease_live = feed.lease_expiry >= now;
    // A plain renewal leaves the feed clean, so regular renewals cause no file writes.
    if (feed.subscribed && lease_live && feed.unsubscribed_at == 0) {
        feed.lease_expiry = now + kFeedLeaseSeconds;
        return;
    }
    if (feed.feed_start == 0) {
        feed.feed_start = now;
        feed.generation += 1;
    } else if (!lease_live && (feed.subscribed || feed.unsubscribed_at != 0)) {
        // A lapsed lease or an ended subscription missed whatever happened meanwhile.
        feed.OpenGap(now);
    }
    // With a lease renewed at 1000, a call at 1090 still finds it live; one at 1091 opens a gap
    // and moves this to 1091, and RecordChange then refuses changes dated earlier.
    if (!lease_live) feed.recording_since = now;
    feed.unsubscribed_at = 0;
    feed.subscribed = true;
    feed.lease_expiry = now + kFeedLeaseSeconds;
    feed.dirty = true;
}

void ChangeFeed::RecordChange(ChangeRecord record) {
    if (record.marker != 0 || !record.ApplyRecycleBinRule()) return;
    // Flush writes such files itself; recording them would make the feed dirty again after each
    // write.
    if (IsChangeFeedFile(record.path) || IsChangeFeedFile(record.old_path)) return;
    if (record.path.empty() || record.path.size() > kFeedMaxPathUnits || record.old_path.size() > kFeedMaxPathUnits)
        return;
    const std::wstring path = NormalizeFeedPath(record.path);
    const std::wstring old_path = NormalizeFeedPath(record.old_path);

    std::lock_guard lock(mutex);
    const uint64_t now = clocks_.UnixTimeNow();
    if (record.time == 0) record.time = now;
    for (auto& [sid, feed] : feeds) {
        if (feed.lease_expiry < now || record.time < feed.recording_since ||
            record.time > now + kFeedFutureSlackSeconds)
            continue;
        bool duplicate = false;
        for (size_t i = feed.entries.size(); i-- > 0;) {
            const ChangeRecord& earlier = feed.entries[i];
            // For a change at 100 an entry at 98 is still compared, and one at 97 ends the search.
            if (earlier.time + kFeedDuplicateWindowSeconds < record.time) break;
            // Another kind of change of the same item is news, however close in time.
            if (record.identity != 0 && earlier.identity == record.identity && earlier.kind != record.kind) break;
            if (earlier.marker == 0 && earlier.kind == record.kind &&
                (record.identity == 0 || earlier.identity == record.identity) &&
                NormalizeFeedPath(earlier.path) == path && NormalizeFeedPath(earlier.old_path) == old_path) {
                duplicate = true;
                break;
            }
        }
        if (duplicate) continue;
        // The counter is shared by the feeds, so one change stored for two users gets two numbers,
        // and a single feed's numbers rise with holes.
        record.seq = next_sequence++;
        feed.entries.push_back(record);
        feed.generation += 1;
        feed.dirty = true;
    }
}

void ChangeFeed::MarkGap() {
    std::lock_guard lock(mutex);
    const uint64_t now = clocks_.UnixTimeNow();
    for (auto& [sid, feed] : feeds) {
        if (feed.subscribed && feed.lease_expiry >= now) feed.OpenGap(now);
    }
}

void ChangeFeed::Prune(UserFeed& feed, uint64_t now) {
    const size_t before = feed.entries.size();
    // Entries that only grow too old leave no gap, unlike those cut by the limits below.
    std::erase_if(feed.entries, [now](const ChangeRecord& e) { return e.time + kFeedRetentionSeconds < now; });
    if (feed.entries.size() > kFeedMaxEntries) {
        feed.entries.erase(feed.entries.begin(),
                           feed.entries.begin() + static_cast<ptrdiff_t>(feed.entries.size() - kFeedMaxEntries));
        feed.OpenGap(now);
    }
    // The newest entries that fit in the file's size limit stay.
    uint64_t file_bytes = kFeedHeaderBytes;
    for (size_t i = feed.entries.size(); i-- > 0;) {
        file_bytes += StoredEntryBytes(feed.entries[i]);
        // An oversized file would be refused by LoadFeedFile, so the entry that crosses the limit
        // goes, along with the older ones.
        if (file_bytes > kFeedMaxFileBytes) {
            feed.entries.erase(feed.entries.begin(), feed.entries.begin() + static_cast<ptrdiff_t>(i + 1));
            feed.OpenGap(now);
            break;
        }
    }
    if (feed.entries.size() != before) {
        feed.generation += 1;
        feed.dirty = true;
    }
}

void ChangeFeed::Flush(bool final, MemoryTotals* diagnostics) {
    std::vector<FeedSnapshot> snapshots;
    MemoryTotals* const report = diagnostics != nullptr && IndexDiagnosticsEnabled() ? diagnostics : nullptr;
    {
        std::lock_guard lock(mutex);
        const uint64_t tick = clocks_.GetTickCount64();
        // A skipped call does not prune either; the zero tick lets the first call through.
        if (!final && last_flush_tick != 0 && tick - last_flush_tick < kFeedFlushIntervalMs) return;
        last_flush_tick = tick;
        if (report != nullptr) SampleProcessMemory(*report, MemoryPoint::ChangeFlushBefore);
        const uint64_t now = clocks_.UnixTimeNow();
        uint64_t held = 0;
        uint64_t reserved = 0;
        uint64_t copied = 0;
        for (auto& [sid, feed] : feeds) {
            Prune(feed, now);
            held += feed.entries.size();
            reserved += feed.entries.capacity() * kFeedEntryReportBytes;
            if (!feed.dirty) continue;
            snapshots.push_back(FeedSnapshot{directory, sid, feed.feed_start, feed.unsubscribed_at, feed.gap_at,
                                             feed.gap_until, feed.subscribed, feed.entries});
            copied += feed.entries.size();
            // Cleared with the copy, not after the write, so a change recorded during the write
            // marks the feed again.
            feed.dirty = false;
        }
        if (report != nullptr) {
            report->history_tick = tick;
            report->history_records = held;
            report->history_vector_capacity_bytes = reserved;
            report->flush_snapshot_records = copied;
        }
    }
    if (report != nullptr) SampleProcessMemory(*report, MemoryPoint::ChangeFlushSnapshot);
    for (const FeedSnapshot& snapshot : snapshots) {
        if (WriteFeedFile(snapshot.sid, snapshot)) continue;
        // The file on disk no longer tells the whole story; the gap also makes the feed dirty,
        // so the next flush tries again.
        std::lock_guard lock(mutex);
        feeds[snapshot.sid].OpenGap(clocks_.UnixTimeNow());
    }
    if (report != nullptr) SampleProcessMemory(*report, MemoryPoint::ChangeFlushAfter);
}

}  // namespace quorl::index

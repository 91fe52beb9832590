#pragma once

// The per-user change feed: for each Windows user with a live subscription, the file-system
// changes seen in the last 7 days, kept in memory, pruned to 100000 entries and 32 MiB of file,
// and written to "changes-<SID>.bin" in the feed's folder. The index engine keeps one for the
// indexed volumes, the network agent one of its own; the feed depends on nothing else of the
// engine, so either can carry it.
//
// One mutex guards everything. Callers that hold the engine's index lock take it inside; the
// feed never takes another lock while it holds its own.

#include <array>
#include <cstdint>
#include <limits>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "index/engine/change_record.h"
#include "index/engine/clocks.h"

namespace quorl::index {

struct MemoryTotals;

inline constexpr uint64_t kFeedRetentionSeconds = 604800;  // 7 days; also how long a gap lasts
inline constexpr uint64_t kFeedLeaseSeconds = 90;
inline constexpr uint64_t kFeedFutureSlackSeconds = 60;
inline constexpr uint64_t kFeedDuplicateWindowSeconds = 2;
inline constexpr size_t kFeedMaxEntries = 100000;
inline constexpr uint64_t kFeedMaxFileBytes = 0x2000000;
inline constexpr uint64_t kFeedFlushIntervalMs = 60000;
inline constexpr size_t kFeedMaxPathUnits = 32767;
inline constexpr uint64_t kFeedHeaderBytes = 44;
inline constexpr uint64_t kFeedOldHeaderBytes = 8;
inline constexpr uint64_t kFeedEntryFixedBytes = 44;

enum class FeedStatus : uint32_t { Ok = 0, Gap = 1, Inactive = 2 };

// What one poll reports of one folder.
struct PathChangeState {
    std::wstring path;
    uint64_t last_change = 0;
    uint32_t change_count = 0;
    std::array<uint32_t, 7> kind_counts{};  // per ChangeKind; slot 6 stays 0
    bool has_deleted = false;
    bool stale = true;
    FeedStatus status = FeedStatus::Inactive;
};

struct FeedReply {
    FeedStatus status = FeedStatus::Inactive;
    std::vector<PathChangeState> path_states;  // PollPaths
    std::vector<ChangeRecord> records;         // ReadChanges
    uint64_t cursor = 0;                       // the next page's before-sequence; 0 = last page
};

struct UserFeed {
    uint64_t recording_since = 0;
    uint64_t lease_expiry = 0;
    uint64_t feed_start = 0;
    uint64_t unsubscribed_at = 0;
    uint64_t gap_at = 0;
    uint64_t gap_until = 0;
    bool has_gap = false;
    bool loaded = false;
    bool dirty = false;
    bool subscribed = false;
    uint64_t generation = 0;
    uint64_t poll_cache_generation = std::numeric_limits<uint64_t>::max();
    uint64_t poll_cache_since = 0;
    uint64_t poll_cache_valid_until = 0;
    uint64_t poll_cache_oldest = std::numeric_limits<uint64_t>::max();
    // Normalized folder -> its counts; only the count fields are kept there.
    std::unordered_map<std::wstring, PathChangeState> poll_cache;
    std::vector<ChangeRecord> entries;  // oldest first

    // Tells readers that changes after their cursor may be missing, for 7 days from `now`.
    void OpenGap(uint64_t now);
};

// What a flush writes of one feed, copied under the lock.
struct FeedSnapshot {
    std::wstring folder;  // the feed's directory when the copy was taken
    std::wstring sid;
    uint64_t feed_start = 0;
    uint64_t unsubscribed_at = 0;
    uint64_t gap_at = 0;
    uint64_t gap_until = 0;
    bool subscribed = false;
    std::vector<ChangeRecord> entries;
};

class ChangeFeed {
public:
    // The clocks must outlive the feed.
    explicit ChangeFeed(const Clocks& clocks = SystemClocks()) : clocks_(clocks) {}
    ChangeFeed(const ChangeFeed&) = delete;
    ChangeFeed& operator=(const ChangeFeed&) = delete;

    // The folder of the feed files.
    void SetDirectory(std::wstring folder);
    // Starts, renews (active) or ends the user's subscription; an empty SID is ignored.
    void Subscribe(const std::wstring& sid, bool active);
    // Appends the change to every live subscription that does not hold it yet; `seq` is ignored.
    void RecordChange(ChangeRecord record);
    // Opens a gap at now in every live subscription.
    void MarkGap();
    // Prunes every feed and writes the dirty ones, at most once a minute unless `final`. While index
    // diagnostics are on, a flush that runs samples the process's memory before, after the copy
    // and after the writes into `diagnostics` (null: none) and sets its change-feed figures.
    void Flush(bool final, MemoryTotals* diagnostics);

    // The user's changes below the folder since a time, one per item, newest first, in pages of
    // `max` (clamped to 1..200) before the sequence `before_seq` (0: from the newest); `kind` -1
    // takes every kind.
    FeedReply ReadChanges(const std::wstring& sid, const std::wstring& folder, uint64_t since, uint64_t before_seq,
                          uint32_t max, int32_t kind);
    // For each folder, in the given order, what changed below it since a time.
    FeedReply PollPaths(const std::wstring& sid, const std::vector<std::wstring>& paths, uint64_t since);

    // The parts the operations share; callers of LoadFeedFile and Prune hold `mutex`.
    void LoadFeedFile(const std::wstring& sid, UserFeed& feed);
    bool WriteFeedFile(const std::wstring& sid, const FeedSnapshot& snapshot) const;
    void Prune(UserFeed& feed, uint64_t now);
    static std::wstring FeedFilePath(const std::wstring& folder, const std::wstring& sid);

    std::mutex mutex;
    std::wstring directory;
    std::unordered_map<std::wstring, UserFeed> feeds;
    uint64_t next_sequence = 0;
    uint64_t last_flush_tick = 0;

private:
    // The user's feed, made and loaded on first use; `mutex` held.
    UserFeed& LoadedFeed(const std::wstring& sid);

    const Clocks& clocks_;
};

// Both normalized first: whether the path is the folder or lies below it.
bool IsPathUnder(std::wstring_view path, std::wstring_view folder);
// A PathChanged entry seen from a folder: MovedIn when only its new path is inside, or both are
// inside in different parents; MovedOut when only its old path is inside.
void ClassifyForFolder(ChangeRecord& entry, const std::wstring& folder);
// Normalized path -> identity key for the entries of the window, so that items without a file
// identity keep one key across renames; empty unless such an entry is in the window.
std::unordered_map<std::wstring, std::wstring> BuildPathAliases(const std::vector<ChangeRecord>& entries,
                                                                uint64_t since, uint64_t now);
// The key that groups the entry with the other changes of its item.
std::wstring ResolveChangeIdentity(const ChangeRecord& entry,
                                   const std::unordered_map<std::wstring, std::wstring>& aliases);

}  // namespace quorl::index

/*
 * Answers two questions about a user's feed: which items changed below one folder, page by page,
 * and what state each of several folders is in. Both queries hold the mutex, cut the feed to a
 * time window and group its entries by item, resolving entries without an identity through path
 * aliases built from that same window. ReadChanges merges each group into one record as seen from
 * the folder, then filters, sorts and pages. PollPaths spreads each group over the folders around
 * it and keeps the sums in the feed's poll cache for as long as the window still fits them.
 */
#include <algorithm>
#include <unordered_map>

#include "index/engine/change_feed.h"
#include "index/engine/feed_paths.h"

namespace quorl::index {

namespace {

constexpr uint32_t kReadChangesMaxPage = 200;
// Below this many folders an item's accumulator is searched in order; from then on through an index.
constexpr size_t kAccumulatorIndexFrom = 32;

struct FeedWindow {
    FeedStatus status = FeedStatus::Inactive;
    uint64_t since = 0;
    uint64_t now = 0;

    bool Holds(const ChangeRecord& entry) const {
        // Both ends are inclusive: an entry aged exactly kFeedRetentionSeconds still counts.
        return entry.time >= since && entry.time + kFeedRetentionSeconds >= now;
    }
};

FeedWindow WindowOf(const UserFeed& feed, uint64_t since, uint64_t now) {
    FeedWindow window;
    window.now = now;
    window.since = std::max(since, feed.feed_start);
    // An expired lease outranks a gap. A gap shows only before gap_until and only when it lies at
    // or after the window's start, so a caller whose since is later than gap_at gets Ok.
    if (feed.lease_expiry < now) {
        window.status = FeedStatus::Inactive;
    } else if (feed.has_gap && now < feed.gap_until && feed.gap_at >= window.since) {
        window.status = FeedStatus::Gap;
    } else {
        window.status = FeedStatus::Ok;
    }
    return window;
}

// Both normalized: whether the path is the folder or lies below it.
bool IsNormalizedPathUnder(const std::wstring& path, const std::wstring& folder) {
    if (folder.empty()) return false;
    if (path == folder) return true;
    if (path.size() <= folder.size() || path.compare(0, folder.size(), folder) != 0) return false;
    return folder.back() == L'\\' || path[folder.size()] == L'\\';
}

// The normalized text before the last '\', the whole text when there is none.
std::wstring_view FeedParentOf(std::wstring_view path) {
    const size_t separator = path.rfind(L'\\');
    return separator == std::wstring_view::npos ? path : path.substr(0, separator);
}

// The folders that hold a normalized path, nearest first: c:\a\b.txt gives c:\a and c:\.
std::vector<std::wstring> FeedAncestorsOf(const std::wstring& path) {
    std::vector<std::wstring> ancestors;
    std::wstring current = path;
    while (current.size() > 3) {
        const size_t separator = current.rfind(L'\\');
        // Stops at the leading pair of a network path: \\server\share\x gives \\server\share and
        // \\server, then ends here.
        if (separator == std::wstring::npos || separator <= 1) break;
        size_t keep = separator;
        // Cutting c:\a at its separator would leave c:, so the root keeps its backslash and, at
        // three units, ends the loop.
        if (keep == 2 && current[1] == L':') keep = 3;
        current.resize(keep);
        ancestors.push_back(current);
    }
    return ancestors;
}

using PathAliases = std::unordered_map<std::wstring, std::wstring>;

const std::wstring* FindAlias(const PathAliases& aliases, const std::wstring& path) {
    const auto found = aliases.find(path);
    return found == aliases.end() ? nullptr : &found->second;
}

}  // namespace

bool IsPathUnder(std::wstring_view path, std::wstring_view folder) {
    return IsNormalizedPathUnder(NormalizeFeedPath(path), NormalizeFeedPath(folder));
}

// Restates a path change as the folder sees it. For folder c:\a, a change from c:\b\x to c:\a\x
// becomes MovedIn and the reverse MovedOut; a rename within one parent, or a change wholly
// outside, stays PathChanged.
void ClassifyForFolder(ChangeRecord& entry, const std::wstring& folder) {
    if (entry.kind != ChangeKind::PathChanged || entry.old_path.empty()) return;
    const std::wstring normalized_folder = NormalizeFeedPath(folder);
    const std::wstring path = NormalizeFeedPath(entry.path);
    const std::wstring old_path = NormalizeFeedPath(entry.old_path);
    const bool new_inside = IsNormalizedPathUnder(path, normalized_folder);
    const bool old_inside = IsNormalizedPathUnder(old_path, normalized_folder);
    if (new_inside != old_inside) {
        entry.kind = new_inside ? ChangeKind::MovedIn : ChangeKind::MovedOut;
    } else if (new_inside && FeedParentOf(path) != FeedParentOf(old_path)) {
        entry.kind = ChangeKind::MovedIn;
    }
}

// Lets an entry without an identity join the item known at its path. If c:\a.txt with identity 7
// is renamed to c:\b.txt, both paths map to c::7, and a later deletion of c:\b.txt without an
// identity gets that key too.
std::unordered_map<std::wstring, std::wstring> BuildPathAliases(const std::vector<ChangeRecord>& entries,
                                                                uint64_t since, uint64_t now) {
    PathAliases aliases;
    // Has to stay the same test as FeedWindow::Holds, or aliases would come from entries the
    // queries leave out.
    const auto in_window = [&](const ChangeRecord& e) { return e.time >= since && e.time + kFeedRetentionSeconds >= now; };
    // ResolveChangeIdentity looks at the map only for entries with identity 0, so with none in the
    // window there is nothing to build.
    if (std::none_of(entries.begin(), entries.end(),
                     [&](const ChangeRecord& e) { return e.identity == 0 && in_window(e); }))
        return aliases;
    for (const ChangeRecord& entry : entries) {
        if (!in_window(entry)) continue;
        const std::wstring path = NormalizeFeedPath(entry.path);
        const std::wstring old_path = NormalizeFeedPath(entry.old_path);
        std::wstring key = ChangeIdentityKey(entry);
        if (entry.identity == 0) {
            // The current path is tried before the old one; when neither is known, the entry's own
            // normalized path stays the key.
            if (const std::wstring* alias = FindAlias(aliases, path)) {
                key = *alias;
            } else if (const std::wstring* old_alias = FindAlias(aliases, old_path); old_alias && !old_path.empty()) {
                key = *old_alias;
            }
        }
        // Later entries overwrite, so a path taken over by another item ends up leading to the
        // newer one.
        aliases[path] = key;
        if (!old_path.empty()) aliases[old_path] = key;
    }
    return aliases;
}

std::wstring ResolveChangeIdentity(const ChangeRecord& entry, const std::unordered_map<std::wstring, std::wstring>& aliases) {
    if (entry.identity == 0) {
        if (const std::wstring* alias = FindAlias(aliases, NormalizeFeedPath(entry.path))) return *alias;
    }
    return ChangeIdentityKey(entry);
}

namespace {

// The folders one item's changes touched, each with the kind that wins for it.
class FolderKindAccumulator {
public:
    // The state pointer leads into the poll cache and survives later insertions, because an
    // unordered_map does not move its elements when it grows. Rank 1 is the lowest ChangeKindRank
    // gives, so the first Add sets the kind whatever it is.
    struct Item {
        PathChangeState* state = nullptr;
        uint64_t latest = 0;
        ChangeKind kind = ChangeKind::Modified;
        uint32_t rank = 1;
    };

    void Add(PathChangeState& state, ChangeKind kind, uint64_t time, uint32_t rank) {
        Item& item = ItemOf(state);
        item.latest = std::max(item.latest, time);
        // Equal ranks take the later kind, so entries have to be added in feed order. Created
        // after Deleted wins although it ranks 4 against 5.
        if (rank >= item.rank || (item.kind == ChangeKind::Deleted && kind == ChangeKind::Created)) {
            item.kind = kind;
            item.rank = rank;
        }
    }
    const std::vector<Item>& Items() const noexcept { return items_; }

private:
    // The reference returned holds only until the next call, which may grow items_.
    Item& ItemOf(PathChangeState& state) {
        if (items_.size() < kAccumulatorIndexFrom) {
            for (Item& item : items_) {
                if (item.state == &state) return item;
            }
        } else {
            // First reached with 32 items: the index is filled from them once, and each later push
            // adds its own entry. Positions in items_ must therefore not shift.
            if (index_.empty()) {
                for (size_t i = 0; i < items_.size(); ++i) index_.emplace(items_[i].state, i);
            }
            const auto found = index_.find(&state);
            if (found != index_.end()) return items_[found->second];
        }
        items_.push_back(Item{&state});
        if (!index_.empty() || items_.size() > kAccumulatorIndexFrom) index_.emplace(&state, items_.size() - 1);
        return items_.back();
    }

    std::vector<Item> items_;
    std::unordered_map<const PathChangeState*, size_t> index_;
};

// Adds what one entry tells of the folders above it to the poll cache's states, through the
// item's accumulator.
void AddChangeToFolderStates(const ChangeRecord& entry, std::unordered_map<std::wstring, PathChangeState>& cache,
                             FolderKindAccumulator& accumulator) {
    const std::wstring path = NormalizeFeedPath(entry.path);
    const std::wstring old_path = NormalizeFeedPath(entry.old_path);
    const auto add = [&](const std::wstring& folder, ChangeKind kind) {
        accumulator.Add(cache[folder], kind, entry.time, ChangeKindRank(kind));
    };
    const auto above = [](const std::wstring& folder, const std::wstring& path_below) {
        return IsNormalizedPathUnder(path_below, folder);
    };
    const std::vector<std::wstring> new_ancestors = FeedAncestorsOf(path);
    if (entry.kind != ChangeKind::PathChanged || old_path.empty()) {
        // Only folders get a state: the path itself when it is a directory, and its ancestors. The
        // path of a changed plain file gets none.
        if (entry.is_directory) add(path, entry.kind);
        for (const std::wstring& ancestor : new_ancestors) add(ancestor, entry.kind);
        if (!old_path.empty()) {
            if (entry.is_directory && !above(old_path, path)) add(old_path, entry.kind);
            for (const std::wstring& ancestor : FeedAncestorsOf(old_path)) {
                // Folders above both paths were already served from the new side.
                if (!above(ancestor, path)) add(ancestor, entry.kind);
            }
        }
        return;
    }
    const bool same_parent = FeedParentOf(path) == FeedParentOf(old_path);
    // Renaming c:\a\x to c:\a\y gives PathChanged for c:\a and c:\. Moving c:\a\x to c:\b\x gives
    // MovedIn for c:\b and for the shared c:\, and MovedOut for c:\a.
    const auto new_side_kind = [&](const std::wstring& folder) {
        return same_parent && above(folder, old_path) ? ChangeKind::PathChanged : ChangeKind::MovedIn;
    };
    if (entry.is_directory) add(path, new_side_kind(path));
    for (const std::wstring& ancestor : new_ancestors) add(ancestor, new_side_kind(ancestor));
    if (entry.is_directory && !above(old_path, path)) add(old_path, ChangeKind::MovedOut);
    for (const std::wstring& ancestor : FeedAncestorsOf(old_path)) {
        // Without this test MovedOut, which ranks the same as MovedIn, would replace the kind just
        // set on the shared folders.
        if (!above(ancestor, path)) add(ancestor, ChangeKind::MovedOut);
    }
}

}  // namespace

// Records come back whatever the status is, so a caller has to read the status along with them. An
// empty folder returns before the feed is loaded.
FeedReply ChangeFeed::ReadChanges(const std::wstring& sid, const std::wstring& folder, uint64_t since,
                                  uint64_t before_seq, uint32_t max, int32_t kind) {
    FeedReply reply;
    std::lock_guard lock(mutex);
    if (folder.empty()) return reply;
    UserFeed& feed = LoadedFeed(sid);
    const FeedWindow window = WindowOf(feed, since, clocks_.UnixTimeNow());
    reply.status = window.status;
    max = std::clamp<uint32_t>(max, 1, kReadChangesMaxPage);
    const PathAliases aliases = BuildPathAliases(feed.entries, window.since, window.now);
    const std::wstring normalized_folder = NormalizeFeedPath(folder);

    std::vector<ChangeRecord> groups;
    std::unordered_map<std::wstring, size_t> group_of_key;
    for (const ChangeRecord& entry : feed.entries) {
        if (!window.Holds(entry)) continue;
        const bool path_inside = IsNormalizedPathUnder(NormalizeFeedPath(entry.path), normalized_folder);
        const bool old_inside = !entry.old_path.empty() &&
                                IsNormalizedPathUnder(NormalizeFeedPath(entry.old_path), normalized_folder);
        if (!path_inside && !old_inside) continue;
        ChangeRecord copy = entry;
        // Classified before merging, because Merge ranks the kinds as the folder sees them and
        // keeps a single pair of paths.
        ClassifyForFolder(copy, folder);
        const std::wstring key = ResolveChangeIdentity(copy, aliases);
        // The current size is the index the new group will have, so a fresh key has to be followed
        // by its push.
        const auto [found, fresh] = group_of_key.try_emplace(key, groups.size());
        if (fresh) {
            groups.push_back(std::move(copy));
        } else {
            groups[found->second].Merge(copy);
        }
    }
    // Filtering waits for complete groups, since merging can still change kind and seq: an item
    // created at seq 5 and modified at seq 8 is one Created record with seq 8. A kind of -1 lets
    // all kinds through.
    std::erase_if(groups, [&](const ChangeRecord& group) {
        return (before_seq != 0 && group.seq >= before_seq) ||
               (kind != -1 && static_cast<int64_t>(group.kind) != static_cast<int64_t>(kind));
    });
    std::sort(groups.begin(), groups.end(), [](const ChangeRecord& a, const ChangeRecord& b) { return a.seq > b.seq; });
    if (groups.size() > max) {
        groups.resize(max);
        // Passed back as before_seq, the cursor drops this record and the newer ones. With seqs 9,
        // 7 and 4 and max 2 it is 7, and the next page begins at 4.
        reply.cursor = groups.back().seq;
    }
    reply.records = std::move(groups);
    return reply;
}

FeedReply ChangeFeed::PollPaths(const std::wstring& sid, const std::vector<std::wstring>& paths, uint64_t since) {
    FeedReply reply;
    std::lock_guard lock(mutex);
    UserFeed& feed = LoadedFeed(sid);
    const FeedWindow window = WindowOf(feed, since, clocks_.UnixTimeNow());
    reply.status = window.status;
    // The cache serves a window that would hold the same entries: the feed's generation is
    // unchanged, the start is neither before the cached one nor past the oldest entry counted, and
    // no counted entry has aged out.
    const bool reuse = feed.poll_cache_generation == feed.generation && window.since >= feed.poll_cache_since &&
                       window.since <= feed.poll_cache_oldest && window.now < feed.poll_cache_valid_until;
    if (!reuse) {
        const PathAliases aliases = BuildPathAliases(feed.entries, window.since, window.now);
        feed.poll_cache_valid_until = window.now + kFeedRetentionSeconds;
        feed.poll_cache_oldest = std::numeric_limits<uint64_t>::max();
        feed.poll_cache.clear();
        std::vector<std::vector<const ChangeRecord*>> groups;
        std::unordered_map<std::wstring, size_t> group_of_key;
        for (const ChangeRecord& entry : feed.entries) {
            if (!window.Holds(entry)) continue;
            // An entry of time t is held through t + kFeedRetentionSeconds, so the cache ends one
            // second after that.
            feed.poll_cache_valid_until = std::min(feed.poll_cache_valid_until, entry.time + kFeedRetentionSeconds + 1);
            feed.poll_cache_oldest = std::min(feed.poll_cache_oldest, entry.time);
            const auto [found, fresh] = group_of_key.try_emplace(ResolveChangeIdentity(entry, aliases), groups.size());
            if (fresh) groups.emplace_back();
            // These pointers into feed.entries are good only while the mutex is held and the
            // entries stay unchanged.
            groups[found->second].push_back(&entry);
        }
        for (const auto& group : groups) {
            // One accumulator per item makes the item count once per folder: created and then
            // modified twice, it adds 1 to change_count and 1 to the Created slot.
            FolderKindAccumulator accumulator;
            for (const ChangeRecord* entry : group) AddChangeToFolderStates(*entry, feed.poll_cache, accumulator);
            for (const FolderKindAccumulator::Item& item : accumulator.Items()) {
                PathChangeState& state = *item.state;
                state.change_count += 1;
                state.last_change = std::max(state.last_change, item.latest);
                const size_t slot = static_cast<size_t>(item.kind);
                if (slot < state.kind_counts.size()) state.kind_counts[slot] += 1;
                state.has_deleted = state.has_deleted || item.kind == ChangeKind::Deleted;
            }
        }
        feed.poll_cache_generation = feed.generation;
    }
    // Moved on reuse as well, so a later poll with an earlier start rebuilds the cache.
    feed.poll_cache_since = window.since;
    reply.path_states.reserve(paths.size());
    for (const std::wstring& path : paths) {
        PathChangeState state;
        // Only the lookup is normalized; the reply carries the path as the caller wrote it. A path
        // without a cached state keeps the default one.
        const auto cached = feed.poll_cache.find(NormalizeFeedPath(path));
        if (cached != feed.poll_cache.end()) {
            state.last_change = cached->second.last_change;
            state.change_count = cached->second.change_count;
            state.kind_counts = cached->second.kind_counts;
            state.has_deleted = cached->second.has_deleted;
        }
        state.path = path;
        state.status = window.status;
        state.stale = window.status != FeedStatus::Ok;
        reply.path_states.push_back(std::move(state));
    }
    return reply;
}

}  // namespace quorl::index

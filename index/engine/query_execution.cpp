/*
 * Answers a file name query from the engine's nodes. Query parses the text, takes the locks and
 * gets the matching ids in one of three ways: the last result as it stands, the last result tested
 * again, or a fresh collection, which walks posting lists for a simple term and scans id ranges
 * otherwise. The ids then pass an optional folder visibility check before they are ordered, paged
 * and turned into hits. The collecting methods show cancellation only by stopping early, so Query
 * checks the generation again before it uses or caches what they found.
 */
#include <algorithm>
#include <mutex>
#include <shared_mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "index/engine/engine.h"
#include "index/engine/node_names.h"
#include "index/engine/node_paths.h"
#include "index/engine/snapshot_format.h"
#include "index/host/dir_visibility.h"
#include "index/host/file_name_query.h"
#include "index/query/name_match.h"

namespace quorl::index {

namespace {

// Below this many nodes a scan is not worth starting threads for.
constexpr int32_t kParallelScanNodes = 250000;
constexpr uint32_t kMaxScanWorkers = 8;
// Cancellation is polled every this many ids or candidates.
constexpr uint32_t kCancelPollInterval = 1024;
// Bases from this version on carry usable per-volume id ranges.
constexpr uint32_t kVolumeRangeVersion = 8;
constexpr uint64_t kQueryEpochSeconds = 11644473600ull;
constexpr uint64_t kQueryFileTimeUnits = 10000000ull;

// Any difference from the caller's generation cancels, and a null counter never does. Relaxed
// order is enough because only the number itself is looked at.
bool IsQueryCancelled(const std::atomic<int32_t>* cancelGeneration, int32_t generation) noexcept {
    return cancelGeneration != nullptr && cancelGeneration->load(std::memory_order_relaxed) != generation;
}

// Half open: end is the first id not in the range.
struct IdRange {
    int32_t first = 0;
    int32_t end = 0;
};

// The bucket of a term's first one or two folded units in the posting tables.
uint32_t PostingBucketKey(std::wstring_view text) noexcept {
    // The text must not be empty. Longer texts use only their first two units, so "abc" shares the
    // bucket of "ab" and the names found there still have to be tested for the rest.
    const auto first = static_cast<uint32_t>(static_cast<uint16_t>(FoldUnit(text[0])));
    if (text.size() == 1) return first;
    const auto second = static_cast<uint32_t>(static_cast<uint16_t>(FoldUnit(text[1])));
    return PairPostingKey(first, second);
}

// The ids in scan order and the parents the visibility filter asked about.
struct VisibleMatches {
    MatchSet visible;
    std::vector<int32_t> unknown_folders;
};

// Asks for a verdict only when the parent differs from the one before, so parents 7, 7, 7, 9 cost
// two lookups. Verdict 1 keeps the match, -1 notes the folder as unknown, and anything else drops
// the match. A folder can be noted twice when its matches are not adjacent, which Query clears up.
VisibleMatches FilterVisibleMatches(const Engine& engine, const MatchSet& matches, const DirVisibility& visibility) {
    VisibleMatches result;
    // A list-form set keeps the enumeration order of the matches, whatever the universe.
    result.visible.universe = matches.universe;
    result.visible.bitmap = false;
    bool haveParent = false;
    int32_t lastParent = kNoNode;
    int verdict = 1;
    matches.ForEach([&](int32_t id) {
        const int32_t parent = engine.ReadNode(id).parent;
        if (!haveParent || parent != lastParent) {
            haveParent = true;
            lastParent = parent;
            // A node without a parent has no folder to ask about and counts as visible.
            verdict = parent < 0 ? 1 : visibility.IsVisible(parent);
            if (verdict == -1) result.unknown_folders.push_back(parent);
        }
        if (verdict == 1) {
            result.visible.ids.push_back(id);
            ++result.visible.count;
        }
        return true;
    });
    return result;
}

// Moves seconds counted from 1970 to the 1601 start of FILETIME, in units of 100 ns: 1 becomes
// 116444736010000000. Zero stays zero rather than turning into a date in 1970.
uint64_t StoredSecondsToFileTime(uint32_t seconds) noexcept {
    return seconds == 0 ? 0 : (seconds + kQueryEpochSeconds) * kQueryFileTimeUnits;
}

}  // namespace

void Engine::ScanSlice(uint32_t worker, uint32_t workers, int32_t first, int32_t count, const ParsedQuery& query,
                       int32_t scopeId, bool foldersOnly, bool needSizeDate, MatchSet& out,
                       const std::atomic<int32_t>* cancelGeneration, int32_t generation) const {
    out.Reset(NodeCount());
    if (workers == 0 || count <= 0) return;
    const auto n = static_cast<uint64_t>(count);
    // Both ends come from the same formula, so neighbouring slices meet without gap or overlap: 10
    // ids over 3 workers split at 0, 3, 6 and 10. The product is 64-bit because worker times count
    // can pass the int32 range.
    const int32_t begin = first + static_cast<int32_t>(uint64_t{worker} * n / workers);
    const int32_t end = first + static_cast<int32_t>(uint64_t{worker + 1} * n / workers);
    for (int32_t id = begin; id < end; ++id) {
        if (static_cast<uint32_t>(id) % kCancelPollInterval == 0 && IsQueryCancelled(cancelGeneration, generation)) {
            return;
        }
        if (NodeMatches(id, query, scopeId, foldersOnly, needSizeDate)) out.Add(id);
    }
}

// Tests only the ids of the previous set, so the result is complete only if each match of the new
// query was also a match of the old one. Query makes sure of that through IsQueryNarrowing.
void Engine::NarrowMatches(const ParsedQuery& query, int32_t scopeId, bool foldersOnly, bool needSizeDate,
                           const MatchSet& previous, MatchSet& out, const std::atomic<int32_t>* cancelGeneration,
                           int32_t generation) const {
    const int32_t total = NodeCount();
    out.Reset(total);
    uint64_t seen = 0;
    previous.ForEach([&](int32_t id) {
        // Counts visited ids instead of looking at the id, since a sparse set might hold no
        // multiple of the interval. Returning false ends the walk.
        if (seen++ % kCancelPollInterval == 0 && IsQueryCancelled(cancelGeneration, generation)) return false;
        if (id >= 0 && id < total && NodeMatches(id, query, scopeId, foldersOnly, needSizeDate)) out.Add(id);
        return true;
    });
}

void Engine::CollectMatches(const ParsedQuery& query, int32_t scopeId, bool foldersOnly, bool needSizeDate,
                            MatchSet& out, const std::atomic<int32_t>* cancelGeneration, int32_t generation) {
    const int32_t total = NodeCount();
    out.Reset(total);
    // Stays 0 when the posting lists answer the query; the scans below set it to the number of
    // workers used.
    last_scan_workers = 0;
    if (total == 0) return;
    // Ids below base_count belong to the mapped base; those from there up to total are not in its
    // postings.
    const int32_t base_count = MappedNodeCount(base);

    // A single plain term: only the nodes listed under the text's bucket can hold it.
    if (base_count > 0 && query.IsSimpleNameQuery() && !query.groups[0][0].text.empty()) {
        const QueryTerm& original = query.groups[0][0];
        // One unit is looked up in the character table, which must also be flagged usable; two or
        // more go to the pair table. Without the needed table the query falls through to the range
        // scan.
        const bool single = original.text.size() == 1;
        const bool base_table = single ? base.char_table_usable && base.char_starts != nullptr && base.char_postings != nullptr
                                       : base.pair_starts != nullptr && base.pair_postings != nullptr;
        if (base_table) {
            // The bucket walk tests the literal text only, so readings are switched off in this
            // copy. Matches by reading are added in the separate pass over the candidate list.
            ParsedQuery plain = query;
            plain.groups[0][0].pinyin = false;
            const QueryTerm& term = plain.groups[0][0];
            const uint32_t key = PostingBucketKey(term.text);
            // Holds when no scope, folder filter, overlay, override, deletion or excluded root can
            // affect the outcome. The node's own record and name then decide, and the fuller
            // NodeMatches call is skipped.
            const bool simple = term.name_match == NameMatch::Contains && scopeId < 0 && !foldersOnly &&
                                overlay.Count() == 0 && overrides.empty() && deleted_ids.empty() &&
                                excluded_root_ids.empty();
            // One mapping's slice of the bucket: the base's, or each attached volume shard's, whose
            // local ids count from its volume's first id.
            const auto walk = [&](const MappedIndex& mapping, int32_t first) {
                // Returns false only on cancellation; a mapping with no table or an empty bucket
                // returns true so that the next shard is still walked.
                const uint32_t* slice_starts =
                    single ? (mapping.char_table_usable ? mapping.char_starts : nullptr) : mapping.pair_starts;
                const uint32_t* slice_postings = single ? mapping.char_postings : mapping.pair_postings;
                if (slice_starts == nullptr || slice_postings == nullptr) return true;
                const int32_t local_count = MappedNodeCount(mapping);
                const uint32_t from = slice_starts[key];
                // A bucket's postings run from its own start up to the start of the next bucket,
                // so starts of 40 and 43 mean positions 40, 41 and 42.
                const uint32_t to = slice_starts[key + 1];
                // The last start is the total number of postings, and a slice that would run past
                // it is skipped.
                if (from >= to || to > slice_starts[kPostingBuckets]) return true;
                for (uint32_t position = from; position < to; ++position) {
                    if (position % kCancelPollInterval == 0 && IsQueryCancelled(cancelGeneration, generation)) {
                        return false;
                    }
                    const auto local = static_cast<int32_t>(slice_postings[position]);
                    if (local < 0 || local >= local_count) continue;
                    // A shard whose first id is 1000 turns local id 5 into 1005. The sum is 64-bit
                    // so that it cannot overflow before it is compared with base_count.
                    const int64_t wide = int64_t{first} + local;
                    if (wide >= base_count) continue;
                    const auto id = static_cast<int32_t>(wide);
                    // An overridden node may no longer match its posting, so it is left to the
                    // pass over the changed ids below, which also keeps it from being added twice.
                    if (FindOverride(id) != nullptr) continue;
                    if (simple) {
                        const NodeRecord& record = mapping.nodes[local];
                        if (record.parent < 0 || (record.flags & (NodeFlags::Excluded | NodeFlags::Deleted)) != 0) {
                            continue;
                        }
                        // Every node under a single unit's bucket holds that unit.
                        if (single || ContainsFolded(PoolName(mapping.names, mapping.name_units, record), term)) {
                            out.Add(id);
                        }
                    } else if (NodeMatches(id, plain, scopeId, foldersOnly, needSizeDate)) {
                        out.Add(id);
                    }
                }
                return true;
            };
            if (shards_attached) {
                for (const ShardEntry& shard : volume_shards) {
                    if (shard.mapped && !walk(*shard.mapped, shard.first)) return;
                }
            } else if (!walk(base, 0)) {
                return;
            }
            // Names that hold the text only through their readings are listed by the pinyin side
            // index; until it is ready for this base they are not found here.
            if (original.pinyin) {
                if (const std::vector<int32_t>* candidates = PinyinCandidateList(original.text); candidates != nullptr) {
                    uint64_t walked = 0;
                    for (const int32_t id : *candidates) {
                        if (walked++ % kCancelPollInterval == 0 && IsQueryCancelled(cancelGeneration, generation)) return;
                        if (id < 0 || id >= base_count || FindOverride(id) != nullptr) continue;
                        // Names that hold the text literally were already met in the bucket walk,
                        // so skipping them here avoids adding an id twice.
                        if (ContainsFolded(GetNodeName(id), term)) continue;
                        if (NodeMatches(id, query, scopeId, foldersOnly, needSizeDate)) out.Add(id);
                    }
                }
            }
            // The postings describe the base as written: what changed since is tested node by node.
            for (int32_t id = base_count; id < total; ++id) {
                if (static_cast<uint32_t>(id) % kCancelPollInterval == 0 &&
                    IsQueryCancelled(cancelGeneration, generation)) {
                    return;
                }
                if (NodeMatches(id, query, scopeId, foldersOnly, needSizeDate)) out.Add(id);
            }
            // Overrides of ids from base_count up were covered by the loop above, so only base ids
            // are gathered. Sorting makes them go out in rising id order, however the overrides
            // are stored.
            std::vector<int32_t> changed;
            changed.reserve(overrides.size());
            for (const auto& entry : overrides) {
                if (entry.first >= 0 && entry.first < base_count) changed.push_back(entry.first);
            }
            std::sort(changed.begin(), changed.end());
            for (const int32_t id : changed) {
                if (NodeMatches(id, query, scopeId, foldersOnly, needSizeDate)) out.Add(id);
            }
            return;
        }
    }

    // Otherwise every node of the ranges that can hold a match is tested.
    std::vector<IdRange> ranges;
    // With a known subtree end, only that stretch of the base is scanned. Ids past the base are
    // scanned in full, and NodeMatches still gets the scope to test them with.
    const int32_t scopeEnd = scopeId >= 0 ? SubtreeEnd(scopeId) : kNoNode;
    if (scopeEnd != kNoNode) {
        const int32_t end = std::min({scopeEnd, base_count, total});
        if (scopeId < end) ranges.push_back({scopeId, end});
        if (base_count < total) ranges.push_back({base_count, total});
    } else if (overrides.empty() && base_count > 0 && base.format_version >= kVolumeRangeVersion && !volumes.empty()) {
        // Each volume gives one range, and a single volume without a usable one drops them all in
        // favour of a full scan, since leaving it out would lose its matches.
        bool usable = true;
        for (const VolState& volume : volumes) {
            // Volumes under an excluded root add no range, which spares testing their nodes.
            if (std::find(excluded_root_ids.begin(), excluded_root_ids.end(), volume.root_id) !=
                excluded_root_ids.end()) {
                continue;
            }
            // First id 100 with 50 nodes gives the range 100 to 150, end not included. When these
            // figures do not fit the base, the subtree of the volume's root is tried instead.
            const int64_t volumeEnd = int64_t{volume.first_id} + static_cast<int64_t>(volume.node_count);
            if (volume.first_id >= 0 && volume.node_count != 0 && volumeEnd <= base_count) {
                ranges.push_back({volume.first_id, static_cast<int32_t>(volumeEnd)});
                continue;
            }
            const int32_t rootEnd = volume.root_id >= 0 ? SubtreeEnd(volume.root_id) : kNoNode;
            const int32_t end = rootEnd == kNoNode ? kNoNode : std::min(rootEnd, base_count);
            if (volume.root_id < 0 || end == kNoNode || volume.root_id >= end) {
                usable = false;
                break;
            }
            ranges.push_back({volume.root_id, end});
        }
        if (!usable) ranges.clear();
        if (!ranges.empty() && base_count < total) ranges.push_back({base_count, total});
    }
    // Also reached when all volumes are excluded; the scan then covers everything and NodeMatches
    // decides.
    if (ranges.empty()) ranges.push_back({0, total});

    const uint32_t requested = scan_workers != 0 ? scan_workers : std::thread::hardware_concurrency();
    // hardware_concurrency may return 0, which the clamp raises to 1; 16 becomes 8.
    const uint32_t workers = std::clamp<uint32_t>(requested, 1, kMaxScanWorkers);
    // ScanSlice divides one unbroken span, so several ranges are scanned on this thread whatever
    // their size.
    if (total >= kParallelScanNodes && workers > 1 && ranges.size() == 1) {
        const IdRange range = ranges.front();
        // Each worker fills its own set, so no lock is needed. The threads hold references to
        // locals here and must be joined before this method leaves.
        std::vector<MatchSet> sets(workers);
        std::vector<std::thread> threads;
        threads.reserve(workers);
        try {
            for (uint32_t k = 0; k < workers; ++k) {
                threads.emplace_back([&, k] {
                    ScanSlice(k, workers, range.first, range.end - range.first, query, scopeId, foldersOnly,
                              needSizeDate, sets[k], cancelGeneration, generation);
                });
            }
        } catch (const std::system_error&) {
            // Too few threads could be started: the ones running finish, and the scan runs here.
            for (std::thread& thread : threads) thread.join();
            // An empty vector is the sign to fall through to the scan below. Nothing has reached
            // out yet, as the workers write only to their own sets.
            threads.clear();
        }
        if (!threads.empty()) {
            for (std::thread& thread : threads) thread.join();
            last_scan_workers = workers;
            if (IsQueryCancelled(cancelGeneration, generation)) return;
            // Slices rise with the worker number, so merging in this order gives the ids in the
            // order one thread would have found them.
            for (const MatchSet& set : sets) {
                set.ForEach([&](int32_t id) {
                    out.Add(id);
                    return true;
                });
            }
            return;
        }
    }

    last_scan_workers = 1;
    for (const IdRange& range : ranges) {
        for (int32_t id = range.first; id < range.end; ++id) {
            if (static_cast<uint32_t>(id) % kCancelPollInterval == 0 &&
                IsQueryCancelled(cancelGeneration, generation)) {
                return;
            }
            if (NodeMatches(id, query, scopeId, foldersOnly, needSizeDate)) out.Add(id);
        }
    }
}

// query_mutex is taken before index_lock and lets one query run at a time. That matters because
// last_query and last_match_route are written while index_lock is held only shared.
QueryResult Engine::Query(const FileNameQuery& query, const std::atomic<int32_t>* cancelGeneration, int32_t generation,
                          const DirVisibility* visibility) {
    std::lock_guard<std::mutex> queryGuard(query_mutex);
    if (IsQueryCancelled(cancelGeneration, generation)) return {};
    const ParsedQuery parsed = ParseQuery(query.text);

    std::shared_lock<SlimLock> shared(index_lock);
    QueryResult result;
    result.generation = index_generation;

    int32_t scopeId = kNoNode;
    if (!query.scope.empty()) {
        scopeId = FindPath(query.scope);
        // An unknown or deleted scope is an answer with no hits that still carries the index
        // generation, while a cancelled query returns a default result.
        if (scopeId < 0 || IsNodeDeleted(scopeId)) return result;
    }
    const bool needSizeDate = parsed.HasSizeOrDateTerms();

    const int32_t total = NodeCount();
    // The last matches can serve again only if the change stamp, scope, folder flag and node total
    // are all the same; the text is compared separately below.
    const bool cacheUsable = last_query.stamp == change_generation && last_query.scope == query.scope &&
                             last_query.foldersOnly == query.foldersOnly && last_query.matches.universe == total;
    MatchSet matches;
    if (cacheUsable && last_query.text == query.text) {
        last_match_route = MatchRoute::Reuse;
        // Copied, not moved, because the code below moves matches or copies it back into
        // last_query.
        matches = last_query.matches;
    } else if (cacheUsable && IsQueryNarrowing(last_query.text, query.text)) {
        last_match_route = MatchRoute::Narrow;
        NarrowMatches(parsed, scopeId, query.foldersOnly, needSizeDate, last_query.matches, matches, cancelGeneration,
                      generation);
    } else {
        last_match_route = MatchRoute::Collect;
        CollectMatches(parsed, scopeId, query.foldersOnly, needSizeDate, matches, cancelGeneration, generation);
    }
    // Must come before storeCache: a set cut short by cancellation would otherwise be cached and
    // reused as if it were complete.
    if (IsQueryCancelled(cancelGeneration, generation)) return {};

    // Keeps the matches from before the visibility filter, so that a later query with another
    // visibility can start from the same set.
    const auto storeCache = [&](MatchSet&& unfiltered) {
        last_query.text = query.text;
        last_query.scope = query.scope;
        last_query.foldersOnly = query.foldersOnly;
        last_query.matches = std::move(unfiltered);
        last_query.stamp = change_generation;
    };

    // The client's view: matches whose folder it may not see are dropped, and folders it has not
    // been asked about yet go back to the caller before anything is answered.
    MatchSet visible;
    const MatchSet* answer = &matches;
    if (visibility != nullptr && matches.count != 0) {
        VisibleMatches filtered = FilterVisibleMatches(*this, matches, *visibility);
        if (!filtered.unknown_folders.empty()) {
            std::vector<int32_t>& folders = filtered.unknown_folders;
            std::sort(folders.begin(), folders.end());
            // unique removes only neighbouring duplicates, hence the sort before it.
            folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
            for (const int32_t folder : folders) {
                result.foldersToCheck.push_back({folder, BuildNodePath(folder, total, *this)});
            }
            // The set is complete even though no hits are returned, so the same query asked again
            // after the folders are checked can take the Reuse route.
            storeCache(std::move(matches));
            return result;
        }
        visible = std::move(filtered.visible);
        answer = &visible;
    }

    result.total = answer->count;
    // A limit of 0 asks for the total alone. Moving matches away is fine here even if answer
    // points to it, since the count has already been read.
    if (query.limit == 0 || answer->count == 0) {
        storeCache(std::move(matches));
        return result;
    }
    // A copy this time, because answer may point to matches and the ordering below still reads it.
    storeCache(MatchSet(matches));

    std::vector<int32_t> page;
    // Cancellation during ordering drops this result but not the cached set, which was complete
    // before ordering began.
    if (!OrderAndPage(*answer, query, parsed, cancelGeneration, generation, page)) return {};
    result.hits.reserve(page.size());
    for (const int32_t id : page) {
        std::wstring path = BuildNodePath(id, total, *this);
        // An id whose path cannot be built is left out, so the page can hold fewer hits than were
        // picked, while total keeps counting it.
        if (path.empty()) continue;
        const NodeRecord record = ReadNode(id);
        const NodeDetails details = ReadNodeDetails(id);
        FileNameHit hit;
        hit.path = std::move(path);
        hit.name = std::wstring(ReadNodeName(id));
        hit.is_folder = (record.flags & NodeFlags::Directory) != 0;
        hit.size = details.size;
        hit.modified = StoredSecondsToFileTime(details.modified);
        result.hits.push_back(std::move(hit));
    }
    return result;
}

}  // namespace quorl::index

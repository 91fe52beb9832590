/*
 * Turns a set of matched node ids into the one page a query asked for, either by relevance or by
 * name, size or date. OrderAndPage chooses the path: ranked queries keep their best entries in a
 * bounded heap, the others go through SortMatchIds to OrderMatchIds. That one prefers precomputed
 * order tables, first those of the volume shards, then that of the base, and falls back to a
 * comparison sort. KeyOrderBefore defines the order for all these paths, so the stored tables must
 * agree with it or the merges give a wrong order. The methods read the engine's live tables and
 * take no lock themselves.
 */
#include <shlwapi.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>

#include "index/engine/engine.h"
#include "index/engine/node_names.h"
#include "index/host/file_name_query.h"
#include "index/query/name_match.h"

namespace quorl::index {

namespace {

// Names up to this long are compared from buffers on the stack.
constexpr size_t kLogicalNameBufferUnits = 258;

// The values double as table indexes: the order table of a key is order_tables[key - 1]. Key 0
// means no sort key.
constexpr uint32_t kOrderByName = 1;
constexpr uint32_t kOrderBySize = 2;
constexpr uint32_t kOrderByDate = 3;

// A query counts as cancelled once the shared counter differs from the value it was given; a null
// counter means it cannot be cancelled. Relaxed loads are enough because no other data is read on
// the strength of this value.
bool IsCancelledWhileOrdering(const std::atomic<int32_t>* cancelGeneration, int32_t generation) noexcept {
    return cancelGeneration != nullptr && cancelGeneration->load(std::memory_order_relaxed) != generation;
}

// A NUL-terminated copy of a name, on the stack when it is short.
class TerminatedName {
public:
    explicit TerminatedName(std::wstring_view name) {
        // A name of exactly 258 units still fits, as the buffer has one more unit for the
        // terminator.
        if (name.size() <= kLogicalNameBufferUnits) {
            std::memcpy(buffer_, name.data(), name.size() * sizeof(wchar_t));
            buffer_[name.size()] = L'\0';
            text_ = buffer_;
        } else {
            long_.assign(name);
            text_ = long_.c_str();
        }
    }
    const wchar_t* c_str() const noexcept { return text_; }

private:
    wchar_t buffer_[kLogicalNameBufferUnits + 1];
    std::wstring long_;
    // Points into this object's own buffer_ or long_, so a copied instance would refer to the
    // source's storage. Keep instances as plain locals.
    const wchar_t* text_ = nullptr;
};

// A better match by merit: the higher score, then the lower id.
bool RankedBetter(const Engine::RankedMatch& a, const Engine::RankedMatch& b) noexcept {
    if (a.score != b.score) return a.score > b.score;
    // The tie-break on id leaves no two distinct nodes equal, so successive pages of the same
    // matches neither repeat nor skip one.
    return a.id < b.id;
}

// ASCII units other than letters and digits count, such as space, dot and underscore. Units from
// 128 up do not, so a match after an accented letter is no word start.
bool IsAsciiSeparator(wchar_t unit) noexcept {
    if (unit >= 128) return false;
    return !((unit >= L'a' && unit <= L'z') || (unit >= L'A' && unit <= L'Z') || (unit >= L'0' && unit <= L'9'));
}

// The relevance of a name for a one-unit "contains" term, which every listed name holds somewhere.
int ScoreSingleUnit(std::wstring_view name, bool directory, wchar_t folded) {
    // `folded` must already be case-folded, since only the name's units go through the table. The
    // base score is 400 for the whole name, 300 for its first unit, 200 after a separator and 100
    // elsewhere. The bonuses below add at most 64, less than the step of 100, so they order names
    // within a tier and never across tiers. For 'a', the file "my_a" gets 200 + 20 = 220, and a
    // folder of that name 260.
    const auto& fold = CaseFoldTable();
    const size_t length = name.size();
    int score = 100;
    if (length == 1) {
        score = fold[static_cast<uint16_t>(name[0])] == folded ? 400 : 100;
    } else if (length >= 2) {
        if (fold[static_cast<uint16_t>(name[0])] == folded) {
            score = 300;
        } else {
            for (size_t i = 1; i < length; ++i) {
                if (fold[static_cast<uint16_t>(name[i])] == folded && IsAsciiSeparator(name[i - 1])) {
                    score = 200;
                    break;
                }
            }
        }
    }
    if (directory) score += 40;
    // The length test also keeps the unsigned subtraction from wrapping for longer names.
    if (length < 24) score += static_cast<int>(24 - length);
    return score;
}

}  // namespace

// The shell's logical comparison: digit runs as numbers, letters without regard to case.
int CompareNamesLogical(const wchar_t* a, size_t aLength, const wchar_t* b, size_t bLength) {
    // StrCmpLogicalW needs terminated strings, while the names come with a length only. It puts
    // "file2" before "file10" and can return 0 for names that differ only in case, so callers must
    // break ties.
    const TerminatedName left({a, aLength});
    const TerminatedName right({b, bLength});
    return StrCmpLogicalW(left.c_str(), right.c_str());
}

// Returns the best `heapSize` matches in heap order, not sorted. After a cancel the result is
// partial, so the caller must test for cancellation again before using it.
std::vector<Engine::RankedMatch> Engine::RankMatches(const MatchSet& matches, const ParsedQuery& query,
                                                      uint64_t heapSize, const std::atomic<int32_t>* cancelGeneration,
                                                      int32_t generation) const {
    std::vector<RankedMatch> heap;
    // Without this return, the first match would read heap.front() of an empty heap.
    if (heapSize == 0) return heap;
    // Bounded by the match count, so that a very large page request does not reserve memory it
    // cannot fill.
    heap.reserve(static_cast<size_t>(std::min<uint64_t>(heapSize, matches.count)));
    const bool singleUnit = query.IsSimpleNameQuery() && query.groups[0][0].name_match == NameMatch::Contains &&
                            query.groups[0][0].text.size() == 1;
    const wchar_t unit = singleUnit ? query.groups[0][0].text[0] : L'\0';
    const int32_t base_count = MappedNodeCount(base);
    // With no overlay, override or deletion the base records are current and can be read in place,
    // without a lookup per id.
    const bool direct = overlay.Count() == 0 && overrides.empty() && deleted_ids.empty();

    matches.ForEach([&](int32_t id) {
        if (IsCancelledWhileOrdering(cancelGeneration, generation)) return false;
        std::wstring_view name;
        bool directory = false;
        if (direct && id < base_count) {
            const NodeRecord& record = base.nodes[id];
            name = PoolName(base.names, base.name_units, record);
            directory = (record.flags & NodeFlags::Directory) != 0;
        } else {
            name = ReadNodeName(id);
            directory = (ReadNode(id).flags & NodeFlags::Directory) != 0;
        }
        const RankedMatch entry{id, singleUnit ? ScoreSingleUnit(name, directory, unit)
                                               : RankName(name, directory, query)};
        // The heap's top is its worst entry, which a better one replaces once the heap is full.
        if (heap.size() < heapSize) {
            // With RankedBetter as the heap's "less", the front is the entry that no other ranks
            // below. With room for two and scores 300 and 120 held, an entry of 220 pushes out the
            // 120.
            heap.push_back(entry);
            std::push_heap(heap.begin(), heap.end(), RankedBetter);
        } else if (RankedBetter(entry, heap.front())) {
            std::pop_heap(heap.begin(), heap.end(), RankedBetter);
            heap.back() = entry;
            std::push_heap(heap.begin(), heap.end(), RankedBetter);
        }
        return true;
    });
    return heap;
}

// A strict order over distinct ids, as sort, merge and nth_element require. Size and date ties
// fall through to the name and then the id, and `descending` flips all of these but not the
// folders-first rule. A folder and files of 10 and 20 bytes come as folder, 10, 20 ascending and
// folder, 20, 10 descending.
bool Engine::KeyOrderBefore(int32_t a, int32_t b, uint32_t key, bool descending) const {
    if (key == kOrderBySize || key == kOrderByDate) {
        const bool aDirectory = (GetNode(a).flags & NodeFlags::Directory) != 0;
        const bool bDirectory = (GetNode(b).flags & NodeFlags::Directory) != 0;
        // Folders come first in both directions.
        if (aDirectory != bDirectory) return aDirectory;
        const NodeDetails aDetails = GetNodeDetails(a);
        const NodeDetails bDetails = GetNodeDetails(b);
        const uint64_t aValue = key == kOrderBySize ? aDetails.size : aDetails.modified;
        const uint64_t bValue = key == kOrderBySize ? bDetails.size : bDetails.modified;
        if (aValue != bValue) return descending ? aValue > bValue : aValue < bValue;
    }
    const std::wstring_view aName = GetNodeName(a);
    const std::wstring_view bName = GetNodeName(b);
    int c = CompareNamesLogical(aName.data(), aName.size(), bName.data(), bName.size());
    if (c == 0) c = a < b ? -1 : (a > b ? 1 : 0);
    return descending ? c > 0 : c < 0;
}

namespace {

// Emits a mapping's order table in the walk order of the key and direction: ascending as stored;
// descending by name backwards; descending by size or date each part backwards, so that the
// folders leading the table stay ahead of the files.
template <typename Emit>
void WalkOrderTable(const MappedIndex& mapping, const uint32_t* table, uint32_t key, bool descending, Emit emit) {
    const auto n = static_cast<size_t>(MappedNodeCount(mapping));
    if (!descending) {
        for (size_t i = 0; i < n; ++i) emit(table[i]);
        return;
    }
    if (key == kOrderByName) {
        for (size_t i = n; i-- > 0;) emit(table[i]);
        return;
    }
    size_t folders = 0;
    // The range test on the entry comes before it indexes the nodes; an entry out of range ends
    // the folder run. Entries are emitted unchecked, so each callback must test them itself.
    while (folders < n && table[folders] < n && (mapping.nodes[table[folders]].flags & NodeFlags::Directory) != 0) {
        ++folders;
    }
    // A table of F1, F2, a, b, c is emitted as F2, F1, c, b, a.
    for (size_t i = folders; i-- > 0;) emit(table[i]);
    for (size_t i = n; i-- > folders;) emit(table[i]);
}

}  // namespace

// Marks the wanted ids, picks them out of each shard's table in order and merges the runs. `key`
// must be 1 to 3. On false `ids` is untouched, so the caller can still order it another way.
bool Engine::OrderThroughShards(std::vector<int32_t>& ids, uint32_t key, bool descending) const {
    const int32_t total = NodeCount();
    std::vector<uint8_t> marks(static_cast<size_t>(total), 0);
    for (const int32_t id : ids) {
        if (id >= 0 && id < total) marks[static_cast<size_t>(id)] = 1;
    }
    const auto before = [&](int32_t a, int32_t b) { return KeyOrderBefore(a, b, key, descending); };
    std::vector<int32_t> result;
    std::vector<int32_t> walked;
    std::vector<int32_t> merged;
    for (const ShardEntry& shard : volume_shards) {
        if (!shard.mapped) return false;
        const uint32_t* table = shard.mapped->order_tables[key - 1];
        if (table == nullptr) return false;
        walked.clear();
        WalkOrderTable(*shard.mapped, table, key, descending, [&](uint32_t entry) {
            // Table entries count from the shard's start: entry 7 of a shard whose first id is
            // 1000 is node 1007. The sum is 64 bits wide so that it cannot overflow before the
            // range test.
            const int64_t wide = int64_t{shard.first} + entry;
            if (entry >= static_cast<uint32_t>(MappedNodeCount(*shard.mapped)) || wide >= total) return;
            const auto id = static_cast<size_t>(wide);
            if (marks[id] == 0) return;
            // Clearing the mark keeps an entry repeated in a table from listing its node twice.
            marks[id] = 0;
            walked.push_back(static_cast<int32_t>(wide));
        });
        merged.clear();
        merged.reserve(result.size() + walked.size());
        // Both inputs must already be sorted by `before`. Adding the shard's first id to every
        // entry keeps the id tie-breaks of its table intact.
        std::merge(result.begin(), result.end(), walked.begin(), walked.end(), std::back_inserter(merged), before);
        result.swap(merged);
    }
    // Shards whose tables do not place every id are not trusted.
    if (result.size() != ids.size()) return false;
    ids = std::move(result);
    return true;
}

void Engine::OrderMatchIds(std::vector<int32_t>& ids, uint32_t key, bool descending) const {
    // Without a key the incoming order stands and is only reversed for descending.
    if (key == 0 || key > kOrderByDate || ids.size() < 2) {
        if (key == 0 && descending) std::reverse(ids.begin(), ids.end());
        return;
    }
    const auto before = [&](int32_t a, int32_t b) { return KeyOrderBefore(a, b, key, descending); };
    // The shard tables know nothing of overlay nodes, overrides or deletions, so any of these
    // rules that path out.
    if (shards_attached && overlay.Count() == 0 && overrides.empty() && deleted_ids.empty() &&
        OrderThroughShards(ids, key, descending)) {
        return;
    }
    const uint32_t* table = base.order_tables[key - 1];
    const int32_t base_count = MappedNodeCount(base);
    if (table != nullptr && base_count > 0) {
        std::vector<uint8_t> marks(static_cast<size_t>(base_count), 0);
        std::vector<int32_t> extras;
        for (const int32_t id : ids) {
            // An overridden node may have a new name, size or date, which makes its place in the
            // table stale. It joins the ids beyond the base in `extras`, which are sorted by
            // comparison and merged in.
            if (id >= 0 && id < base_count && FindOverride(id) == nullptr) {
                marks[static_cast<size_t>(id)] = 1;
            } else {
                extras.push_back(id);
            }
        }
        std::sort(extras.begin(), extras.end(), before);

        std::vector<int32_t> walked;
        walked.reserve(ids.size() - extras.size());
        const auto emit = [&](uint32_t entry) {
            if (entry < static_cast<uint32_t>(base_count) && marks[entry] != 0) {
                marks[entry] = 0;
                walked.push_back(static_cast<int32_t>(entry));
            }
        };
        WalkOrderTable(base, table, key, descending, emit);
        // A table that does not place every marked node is not trusted.
        if (walked.size() + extras.size() == ids.size()) {
            std::vector<int32_t> merged;
            merged.reserve(ids.size());
            std::merge(walked.begin(), walked.end(), extras.begin(), extras.end(), std::back_inserter(merged), before);
            ids = std::move(merged);
            return;
        }
    }
    // Reached without a usable table, or when the counts disagree, as a duplicate id would cause.
    std::sort(ids.begin(), ids.end(), before);
}

void Engine::SortMatchIds(std::vector<int32_t>& ids, uint64_t start, uint64_t limit, uint32_t sortKey,
                          bool descending) const {
    if (ids.size() < 2) return;
    const auto tables_order = [&] {
        if (sortKey < kOrderByName || sortKey > kOrderByDate) return false;
        if (base.order_tables[sortKey - 1] != nullptr) return true;
        // all_of is true for an empty list, so having no shards must be ruled out first.
        if (!shards_attached || volume_shards.empty()) return false;
        return std::all_of(volume_shards.begin(), volume_shards.end(), [&](const ShardEntry& shard) {
            return shard.mapped && shard.mapped->order_tables[sortKey - 1] != nullptr;
        });
    };
    // A table walk orders every id in one pass: nothing to cut off first.
    if (tables_order()) {
        OrderMatchIds(ids, sortKey, descending);
        return;
    }
    // Only the page and what precedes it need an order: the rest is cut off first.
    const uint64_t wanted = std::min<uint64_t>(start + limit, ids.size());
    if (wanted < ids.size()) {
        const auto before = [&](int32_t a, int32_t b) { return KeyOrderBefore(a, b, sortKey, descending); };
        // Moves the first `wanted` ids of the final order to the front, still unsorted. With start
        // 100, limit 50 and 10,000 ids, only 150 are kept and sorted, so `ids` may come back
        // shorter than it went in.
        std::nth_element(ids.begin(), ids.begin() + static_cast<ptrdiff_t>(wanted), ids.end(), before);
        ids.resize(static_cast<size_t>(wanted));
    }
    OrderMatchIds(ids, sortKey, descending);
}

bool Engine::OrderAndPage(const MatchSet& matches, const FileNameQuery& request, const ParsedQuery& query,
                          const std::atomic<int32_t>* cancelGeneration, int32_t generation,
                          std::vector<int32_t>& page) const {
    // False is returned only for a cancelled ranked query, with the page left empty. An offset
    // past the last match gives an empty page and true.
    page.clear();
    const uint64_t start = std::min<uint64_t>(request.offset, matches.count);
    const uint64_t limit = request.limit;
    if (request.ranked) {
        // The heap must also hold the entries before the page, since their ranks decide where it
        // starts.
        std::vector<RankedMatch> ranked = RankMatches(matches, query, start + limit, cancelGeneration, generation);
        if (IsCancelledWhileOrdering(cancelGeneration, generation)) return false;
        std::sort(ranked.begin(), ranked.end(), RankedBetter);
        for (uint64_t i = start; i < ranked.size() && page.size() < limit; ++i) page.push_back(ranked[i].id);
        return true;
    }
    std::vector<int32_t> ids = matches.ToVector();
    // An unknown sort key is treated as none.
    const uint32_t key = request.sortKey <= kOrderByDate ? request.sortKey : 0;
    if (key == 0) {
        if (request.descending) std::reverse(ids.begin(), ids.end());
    } else {
        SortMatchIds(ids, start, limit, key, request.descending);
    }
    // SortMatchIds may have shortened `ids`, so the end is bounded by its present size. Offset 100
    // and limit 50 over 120 matches give the last 20.
    const uint64_t end = std::min<uint64_t>(start + limit, ids.size());
    for (uint64_t i = start; i < end; ++i) page.push_back(ids[i]);
    return true;
}

}  // namespace quorl::index

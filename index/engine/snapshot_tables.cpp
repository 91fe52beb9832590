/*
 * Derives the two posting tables and the name order from a set of node tables. Both posting tables
 * go through one counting template that differs only in the function turning a name into keys.
 * Names are folded unit by unit with FoldUnit in the keys and in the order alike, so names that
 * fold to the same units get the same keys and compare as equal names.
 */
#include "index/engine/snapshot_tables.h"

#include <algorithm>
#include <numeric>

#include "index/engine/node_names.h"
#include "index/engine/snapshot_format.h"
#include "index/query/query.h"

namespace quorl::index {

namespace {

std::wstring_view TableName(const NodeTables& tables, uint32_t id) noexcept {
    return PoolName(tables.names.data(), tables.names.size(), tables.nodes[id]);
}

void SortDistinct(std::vector<uint16_t>& keys) {
    std::sort(keys.begin(), keys.end());
    // Without this a name that repeats a unit would list its node twice in one bucket.
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
}

// Two counting passes: the first sizes every bucket, the second fills them in id order.
template <typename KeysOf>
bool BuildPostingsWith(const NodeTables& tables, KeysOf keys_of, PostingTableData& out) {
    out.starts.clear();
    out.postings.clear();
    // For example, two nodes under key 0 and one under key 1 give starts 0, 2, 3: bucket 0 is
    // postings[0..1] and bucket 1 is postings[2].
    std::vector<uint64_t> counts(kPostingBuckets, 0);
    std::vector<uint16_t> keys;
    for (uint32_t id = 0; id < tables.nodes.size(); ++id) {
        keys_of(TableName(tables, id), keys);
        for (const uint16_t key : keys) ++counts[key];
    }
    std::vector<uint32_t> starts(kPostingBuckets + 1, 0);
    uint64_t total = 0;
    for (uint32_t k = 0; k < kPostingBuckets; ++k) {
        starts[k] = static_cast<uint32_t>(total);
        total += counts[k];
        // The sum is kept in 64 bits and tested after every bucket, so no start stored above is
        // ever truncated. `out` was cleared first and stays empty on this return.
        if (total > 0xFFFFFFFFull) return false;
    }
    starts[kPostingBuckets] = static_cast<uint32_t>(total);

    std::vector<uint32_t> postings(static_cast<size_t>(total));
    // A write cursor for each bucket; the closing total is left out because it starts no bucket.
    std::vector<uint32_t> next(starts.begin(), starts.end() - 1);
    for (uint32_t id = 0; id < tables.nodes.size(); ++id) {
        keys_of(TableName(tables, id), keys);
        // Both passes must get the same keys for a name, or the cursors would run into the next
        // bucket.
        for (const uint16_t key : keys) postings[next[key]++] = id;
    }
    out.starts = std::move(starts);
    out.postings = std::move(postings);
    return true;
}

}  // namespace

void CharKeysOf(std::wstring_view name, std::vector<uint16_t>& keys) {
    keys.clear();
    for (const wchar_t unit : name) keys.push_back(static_cast<uint16_t>(FoldUnit(unit)));
    SortDistinct(keys);
}

void PairKeysOf(std::wstring_view name, std::vector<uint16_t>& keys) {
    keys.clear();
    // Written as i + 1 < size because size - 1 would wrap for an empty name.
    for (size_t i = 0; i + 1 < name.size(); ++i) {
        const uint32_t a = static_cast<uint16_t>(FoldUnit(name[i]));
        const uint32_t b = static_cast<uint16_t>(FoldUnit(name[i + 1]));
        // Folded units 97 and 98 give 97 * 131 + 98 = 12805. Different pairs can share a key, as
        // (1, 0) and (0, 131) both give 131, so a bucket holds candidates and not proven matches.
        keys.push_back(PairPostingKey(a, b));
    }
    SortDistinct(keys);
}

bool BuildCharPostings(const NodeTables& tables, PostingTableData& out) {
    return BuildPostingsWith(tables, CharKeysOf, out);
}

bool BuildPairPostings(const NodeTables& tables, PostingTableData& out) {
    return BuildPostingsWith(tables, PairKeysOf, out);
}

bool IndexOrderLess(const NodeTables& tables, uint32_t a, uint32_t b) noexcept {
    const NodeRecord& left = tables.nodes[a];
    const NodeRecord& right = tables.nodes[b];
    if (left.parent != right.parent) return left.parent < right.parent;
    const std::wstring_view left_name = TableName(tables, a);
    const std::wstring_view right_name = TableName(tables, b);
    const size_t common = std::min(left_name.size(), right_name.size());
    for (size_t i = 0; i < common; ++i) {
        const auto x = static_cast<uint16_t>(FoldUnit(left_name[i]));
        const auto y = static_cast<uint16_t>(FoldUnit(right_name[i]));
        if (x != y) return x < y;
    }
    if (left_name.size() != right_name.size()) return left_name.size() < right_name.size();
    // The id breaks the last tie, so no two nodes compare equal and the unstable sort in
    // BuildNameOrder has just one possible result.
    return a < b;
}

std::vector<uint32_t> BuildNameOrder(const NodeTables& tables) {
    std::vector<uint32_t> order(tables.nodes.size());
    std::iota(order.begin(), order.end(), 0u);
    std::sort(order.begin(), order.end(), [&tables](uint32_t a, uint32_t b) { return IndexOrderLess(tables, a, b); });
    return order;
}

}  // namespace quorl::index

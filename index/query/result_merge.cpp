/*
 * Joins two result sets into one page. The hits are concatenated, put in the request's order,
 * cleared of repeated paths if asked, and only then cut to the offset and limit. That sequence
 * matters: dropping repeats after ordering keeps the copy that ranks first, and paging last keeps
 * dropped hits from leaving gaps in a page.
 */
#include "index/query/result_merge.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <numeric>
#include <utility>
#include <vector>

#include "common/ordinal_text.h"
#include "index/query/result_order.h"

namespace quorl {

namespace {

// Drops every hit whose path, ignoring case, an earlier hit has; returns how many went. The hits
// are grouped by path rather than each compared with all before it, so a large merge stays cheap.
size_t DropDuplicatePaths(std::vector<index::FileNameHit>& hits) {
    std::vector<size_t> byPath(hits.size());
    std::iota(byPath.begin(), byPath.end(), size_t{0});
    // Equal paths are sorted by index, so each run of them starts with its earliest hit, the one
    // that stays. Paths B, a, b, A give the order 1, 3, 0, 2, and hits 2 and 3 are marked.
    std::sort(byPath.begin(), byPath.end(), [&hits](size_t a, size_t b) {
        const int order = common::CompareIgnoringCase(hits[a].path, hits[b].path);
        return order != 0 ? order < 0 : a < b;
    });
    std::vector<bool> duplicate(hits.size(), false);
    size_t dropped = 0;
    for (size_t i = 1; i < byPath.size(); ++i) {
        if (common::CompareIgnoringCase(hits[byPath[i - 1]].path, hits[byPath[i]].path) == 0) {
            duplicate[byPath[i]] = true;
            ++dropped;
        }
    }
    if (dropped == 0) return 0;
    size_t kept = 0;
    for (size_t i = 0; i < hits.size(); ++i) {
        if (duplicate[i]) continue;
        // Survivors slide forward in their existing order; the test avoids moving a hit onto
        // itself.
        if (kept != i) hits[kept] = std::move(hits[i]);
        ++kept;
    }
    hits.resize(kept);
    return dropped;
}

}  // namespace

index::FileNameResults MergeSearchResults(const FolderSearchRequest& request, index::FileNameResults first,
                                          index::FileNameResults second, bool dropDuplicates) {
    index::FileNameResults merged;
    merged.error = first.error != 0 ? first.error : second.error;
    // The sum stops at the largest value instead of wrapping around to a small total.
    const uint64_t room = std::numeric_limits<uint64_t>::max() - first.total;
    merged.total = second.total > room ? std::numeric_limits<uint64_t>::max() : first.total + second.total;

    std::vector<index::FileNameHit> hits = std::move(first.hits);
    hits.insert(hits.end(), std::make_move_iterator(second.hits.begin()), std::make_move_iterator(second.hits.end()));
    if (IsOrderedRequest(request)) {
        // The full count is asked for, since a partly sorted list could not be paged after
        // duplicates are dropped.
        const std::vector<size_t> order =
            OrderedPositions(hits, request, index::ParseQuery(request.query), hits.size());
        std::vector<index::FileNameHit> ordered;
        ordered.reserve(hits.size());
        for (const size_t at : order) ordered.push_back(std::move(hits[at]));
        hits = std::move(ordered);
    }
    if (dropDuplicates) {
        const size_t dropped = DropDuplicatePaths(hits);
        // The minimum keeps the unsigned total from going below zero when it is smaller than the
        // number dropped.
        merged.total -= std::min<uint64_t>(merged.total, dropped);
    }

    if (request.offset >= hits.size()) return merged;
    const size_t from = static_cast<size_t>(request.offset);
    // Subtracting from the size avoids adding offset and limit, which could overflow. With 25
    // hits, offset 20 and limit 10, the page holds 5.
    const size_t count = static_cast<size_t>(std::min<uint64_t>(request.limit, hits.size() - from));
    merged.hits.assign(std::make_move_iterator(hits.begin() + static_cast<ptrdiff_t>(from)),
                       std::make_move_iterator(hits.begin() + static_cast<ptrdiff_t>(from + count)));
    return merged;
}

}  // namespace quorl

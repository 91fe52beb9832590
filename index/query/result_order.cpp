/*
 * Orders hits through a single comparison, CompareInOrder, which both the pairwise test and the
 * list sort use, so the two agree. Relevance takes precedence over the sort key, and ties fall to
 * the name and then the path. The list sort works on positions and leaves the hits where they are,
 * so a caller can move them afterwards.
 */
#include "index/query/result_order.h"

#include <algorithm>
#include <limits>

#include "common/ordinal_text.h"
#include "index/query/name_match.h"

namespace quorl {

namespace {

// The request's order as -1, 0 or 1; the ranks are those of the names when the request is by
// relevance and are not read otherwise.
int CompareInOrder(const index::FileNameHit& a, int rankA, const index::FileNameHit& b, int rankB,
                   const FolderSearchRequest& request) {
    // The higher rank comes first, and neither sort_key nor descending has a say in this branch.
    if (request.relevance) {
        if (rankA != rankB) return rankA > rankB ? -1 : 1;
        return CompareHitNames(a, b);
    }
    int order = 0;
    if (request.sort_key == 2 && a.size != b.size) {
        order = a.size < b.size ? -1 : 1;
    } else if (request.sort_key == 3 && a.modified != b.modified) {
        order = a.modified < b.modified ? -1 : 1;
    } else {
        // Reached for any other sort key, and also for equal sizes or dates.
        order = CompareHitNames(a, b);
    }
    // The tie-break is reversed too: by descending size, equal sizes run from the last name to the
    // first.
    return request.descending ? -order : order;
}

struct RankedPosition {
    int rank = 0;
    size_t position = 0;
};

}  // namespace

int CompareHitNames(const index::FileNameHit& a, const index::FileNameHit& b) {
    const int names = common::CompareIgnoringCase(a.name, b.name);
    return names != 0 ? names : common::CompareIgnoringCase(a.path, b.path);
}

// Both names are ranked anew on each call, a cost that OrderedPositions avoids when sorting a
// whole list. Hits that compare equal give false either way round.
bool HitRanksBefore(const index::FileNameHit& a, const index::FileNameHit& b, const FolderSearchRequest& request,
                    const index::Query& query) {
    const int rankA = request.relevance ? index::RankName(a.name, a.is_folder, query) : 0;
    const int rankB = request.relevance ? index::RankName(b.name, b.is_folder, query) : 0;
    return CompareInOrder(a, rankA, b, rankB, request) < 0;
}

bool IsOrderedRequest(const FolderSearchRequest& request) { return request.relevance || request.sort_key != 0; }

std::vector<size_t> OrderedPositions(const std::vector<index::FileNameHit>& hits, const FolderSearchRequest& request,
                                     const index::Query& query, size_t count) {
    std::vector<RankedPosition> ranked(hits.size());
    for (size_t i = 0; i < hits.size(); ++i) {
        ranked[i].position = i;
        if (request.relevance) ranked[i].rank = index::RankName(hits[i].name, hits[i].is_folder, query);
    }
    // The position settles full ties, which neither sort below would do by itself, as they are not
    // stable.
    const auto before = [&hits, &request](const RankedPosition& x, const RankedPosition& y) {
        const int order = CompareInOrder(hits[x.position], x.rank, hits[y.position], y.rank, request);
        return order != 0 ? order < 0 : x.position < y.position;
    };
    // Only the first count places are needed here, so the rest is left unsorted.
    if (count < ranked.size()) {
        std::partial_sort(ranked.begin(), ranked.begin() + static_cast<ptrdiff_t>(count), ranked.end(), before);
    } else {
        std::sort(ranked.begin(), ranked.end(), before);
    }
    // All positions are returned, even those past count, so the result is a permutation of the
    // hits' indices.
    std::vector<size_t> positions(ranked.size());
    for (size_t i = 0; i < ranked.size(); ++i) positions[i] = ranked[i].position;
    return positions;
}

uint64_t PageEnd(const FolderSearchRequest& request) {
    // Comparing the limit with the room left above the offset detects an overflow before the
    // addition could wrap.
    const uint64_t room = std::numeric_limits<uint64_t>::max() - request.offset;
    return request.limit > room ? std::numeric_limits<uint64_t>::max() : request.offset + request.limit;
}

}  // namespace quorl

#pragma once

// The orders of file-name results: by the relevance of their names, by name, by size or by date,
// each with the name and then the path as the tie-break, and the paging of an ordered list.

#include <cstddef>
#include <vector>

#include "index/query/file_name_results.h"
#include "index/query/folder_search_request.h"
#include "index/query/query.h"

namespace quorl {

// The name tie-break: the names compared as ordinal text ignoring case, and when they are equal
// the full paths alike; -1, 0 or 1.
int CompareHitNames(const index::FileNameHit& a, const index::FileNameHit& b);

// The result order of the request: true when `a` comes before `b`. `query` is the request's
// parsed query, which the relevance order ranks names against.
bool HitRanksBefore(const index::FileNameHit& a, const index::FileNameHit& b, const FolderSearchRequest& request,
                    const index::Query& query);

// Whether the request asks for an order: by relevance or by a sort key other than 0. Results of an
// unordered request keep the order they were found in.
bool IsOrderedRequest(const FolderSearchRequest& request);

// The positions of `hits` in the request's order, of which the first `count` (at most all) are in
// their places and the others follow in no particular order. Hits that rank alike keep their order
// in `hits`. The relevance of each name is computed once.
std::vector<size_t> OrderedPositions(const std::vector<index::FileNameHit>& hits, const FolderSearchRequest& request,
                                     const index::Query& query, size_t count);

// offset + limit, or the largest value where that sum does not fit.
uint64_t PageEnd(const FolderSearchRequest& request);

}  // namespace quorl

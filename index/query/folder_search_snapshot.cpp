#include "index/query/folder_search.h"

#include <windows.h>

#include <algorithm>
#include <vector>

#include "index/query/query.h"
#include "index/query/result_order.h"

namespace quorl {

index::FileNameResults SnapshotFolderSearchResults(const FolderSearchRequest& request, const FolderSearchState& state) {
    index::FileNameResults page;
    page.total = state.total;
    page.error = state.error;
    const std::vector<index::FileNameHit>& hits = state.hits;
    // Past the cap the walk kept the hits that rank best in its own order; in another order the
    // best ones may be among those it dropped.
    const bool capped = hits.size() < state.total;
    if (capped && (request.relevance != state.request.relevance || request.sort_key != state.request.sort_key ||
                   request.descending != state.request.descending)) {
        page.error = ERROR_INVALID_PARAMETER;
        return page;
    }
    if (request.offset >= hits.size()) return page;
    const size_t from = static_cast<size_t>(request.offset);
    const size_t to = static_cast<size_t>(std::min<uint64_t>(PageEnd(request), hits.size()));
    page.hits.reserve(to - from);
    if (!IsOrderedRequest(request)) {
        page.hits.assign(hits.begin() + static_cast<ptrdiff_t>(from), hits.begin() + static_cast<ptrdiff_t>(to));
        return page;
    }
    // The state's hits stay as they are: while the walk runs they are its heap.
    const std::vector<size_t> order = OrderedPositions(hits, request, index::ParseQuery(request.query), to);
    for (size_t i = from; i < to; ++i) page.hits.push_back(hits[order[i]]);
    return page;
}

}  // namespace quorl

#pragma once

// Two sets of file-name results shown as one list, such as the index host's and the network
// index's answers to the same search.

#include "index/query/file_name_results.h"
#include "index/query/folder_search_request.h"

namespace quorl {

// The hits of `first` and then of `second` in the request's order (an unordered request keeps
// them so), without the hits whose path, ignoring case, an earlier hit already has when
// `dropDuplicates` (each lowers the total by one), paged by the request's offset and limit. The
// error is the first set's, or the second's when the first has none; the total is the sum.
index::FileNameResults MergeSearchResults(const FolderSearchRequest& request, index::FileNameResults first,
                                          index::FileNameResults second, bool dropDuplicates);

}  // namespace quorl

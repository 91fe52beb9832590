#pragma once

// What a file-name query answers: one page of hits with full paths, the number of all visible
// matches, or the folders whose visibility the caller must decide before the query can answer.

#include <cstdint>
#include <string>
#include <vector>

#include "index/query/file_name_results.h"

namespace quorl::index {

struct FolderToCheck {
    int32_t folderId = -1;
    std::wstring path;  // empty when the folder's path cannot be built
};

struct QueryResult {
    uint64_t setId = 0;  // the host's result-set id; the engine leaves it 0
    std::vector<FileNameHit> hits;
    uint64_t total = 0;  // visible matches, not only the page
    // Not empty: decide these folders and ask again; `hits` is empty and `total` 0 then.
    std::vector<FolderToCheck> foldersToCheck;
    uint64_t generation = 0;  // the base generation the node ids belong to; 0 when cancelled
};

}  // namespace quorl::index

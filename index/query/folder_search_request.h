#pragma once

// One file-name search as the program asks it of the index host, of the network index and of its
// own walk of a folder tree. The query text is parsed by each searcher (index/query/query.h).

#include <cstdint>
#include <string>

namespace quorl {

struct FolderSearchRequest {
    // Who asked: a tab's search session (a newer request of the same owner supersedes older ones)
    // or 0 for the omnibar. The searches do not read it.
    uint64_t owner_id = 0;
    // 0 the omnibar or another one-shot request (suggestions, a count), 1 a tab's search.
    uint8_t owner_kind = 0;
    std::wstring query;
    // The folder searched below; empty for everywhere the index reaches.
    std::wstring root;
    // Only folders are tested and returned.
    bool folders_only = false;
    // The page: its first hit and the number of its hits.
    uint64_t offset = 0;
    uint64_t limit = 0;
    // Ordered by the relevance of the names; `sort_key` and `descending` then do not apply.
    bool relevance = false;
    // 0 none (the order found), 2 size, 3 modified; any other value (the program sends 1) name.
    uint8_t sort_key = 0;
    // Reverses the name, size or date order.
    bool descending = false;

    // Equal in everything but the page, so that a running search can answer the other page.
    bool SameSearch(const FolderSearchRequest& other) const {
        return owner_id == other.owner_id && owner_kind == other.owner_kind && query == other.query &&
               root == other.root && folders_only == other.folders_only && relevance == other.relevance &&
               sort_key == other.sort_key && descending == other.descending;
    }
};

}  // namespace quorl

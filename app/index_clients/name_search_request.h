#pragma once

// One file-name search request as the index host, the network index and the live walk take it.
// The parsed form of a query text is index::Query (index/query/query.h); this is the request that carries
// the text to the searchers.

#include <cstdint>
#include <string>

namespace quorl::index {

struct NameSearchRequest {
    // The requesting pane's search session id; a newer request of the same owner supersedes older.
    uint64_t owner_id = 0;
    // 1 a pane's search, 0 a one-shot request (omnibar suggestions, count preview).
    uint8_t requester_kind = 0;
    std::wstring text;
    // The folder the search is limited to; empty for everywhere.
    std::wstring scope;
    bool folders_only = false;
    uint64_t offset = 0;
    uint64_t limit = 0;
    // Results in relevance order.
    bool relevance = false;
    // 0 none (relevance), 1 name, 2 size, 3 modification time.
    uint8_t sort_key = 0;
    bool descending = false;
};

}  // namespace quorl::index

#pragma once

// A base for query tests: nodes added with the node store's AddNode, in pre-order, then installed
// as an engine's mapped base with the tables a snapshot carries (pre-order ends, the name order,
// and on request the posting tables and the order tables), all held in memory.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "index/engine/engine.h"

namespace quorl::index::test {

struct QueryBase {
    NodeTables tables;
    std::vector<uint32_t> name_order;
    std::vector<uint32_t> char_starts;
    std::vector<uint32_t> char_postings;
    std::vector<uint32_t> pair_starts;
    std::vector<uint32_t> pair_postings;
    std::array<std::vector<uint32_t>, 3> order_tables;

    // Appends a node; parents come before their children and each subtree is added in one run.
    int32_t Add(Engine& engine, int32_t parent, std::wstring_view name, bool folder, uint64_t size = 0,
                uint32_t modified_seconds = 0);
    // Fills the derived tables and points the engine's base at them.
    void Install(Engine& engine, bool postings, bool order_tables_too, uint32_t format_version = 14);
};

// The FILETIME of stored Unix seconds (0 stays 0).
uint64_t FileTimeOfSeconds(uint32_t seconds);

// Adds a node to the engine's overlay the way a journal record does.
int32_t AddOverlayNode(Engine& engine, int32_t parent, std::wstring_view name, bool folder, uint64_t size = 0);

// Renames a base node through its override, as the journal does.
void RenameBaseNode(Engine& engine, int32_t id, std::wstring_view name);

// The paths of a query's hits, in hit order.
std::vector<std::wstring> HitPaths(const QueryResult& result);

}  // namespace quorl::index::test

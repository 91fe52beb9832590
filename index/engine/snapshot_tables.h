#pragma once

// The derived tables a snapshot carries beside its nodes: the name order and the two posting
// tables that let a query visit only the nodes whose names hold a character or a pair.

#include <cstdint>
#include <string_view>
#include <vector>

#include "index/engine/node_records.h"

namespace quorl::index {

// One posting table as the writer builds it: 65537 bucket starts, then the ids of every bucket.
struct PostingTableData {
    std::vector<uint32_t> starts;
    std::vector<uint32_t> postings;
};

// The distinct keys of a name, ascending: its folded units, or its folded pairs
// (a * 131 + b) mod 65536. A name of one unit has no pair key.
void CharKeysOf(std::wstring_view name, std::vector<uint16_t>& keys);
void PairKeysOf(std::wstring_view name, std::vector<uint16_t>& keys);

// Every node of the tables, deleted or not, in id order, once under each of its keys. False, with
// the table left empty, when the postings would exceed 0xFFFFFFFF.
bool BuildCharPostings(const NodeTables& tables, PostingTableData& out);
bool BuildPairPostings(const NodeTables& tables, PostingTableData& out);

// True when node a comes before node b in the index order: parent (signed), then the folded
// names unit by unit, then the shorter name, then the id.
bool IndexOrderLess(const NodeTables& tables, uint32_t a, uint32_t b) noexcept;

// The ids 0 .. N-1 in the index order.
std::vector<uint32_t> BuildNameOrder(const NodeTables& tables);

}  // namespace quorl::index

#pragma once

// The checks a snapshot file's bytes pass before a base uses them in place, apart from the file
// mapping that supplies them: the header, every table's bounds and alignment, the posting tables,
// the volume records' ranges, the names of the nodes and the order tables' ids.

#include <cstdint>

#include "index/engine/node_records.h"
#include "index/engine/snapshot_format.h"

namespace quorl::index {

// Pointers into the checked bytes, laid out as a mapped base holds them.
struct SnapshotViews {
    const SnapshotHeader* header = nullptr;
    const NodeRecord* nodes = nullptr;
    const NodeDetails* details = nullptr;
    const wchar_t* names = nullptr;
    uint64_t name_units = 0;
    int32_t node_count = 0;
    const SnapshotVolume* volumes = nullptr;
    uint32_t volume_count = 0;
    const FrnEntry* frn_entries = nullptr;
    uint64_t frn_count = 0;
    const uint32_t* name_order = nullptr;
    const uint32_t* order_tables[kSnapshotOrderTables] = {};
    const uint32_t* char_starts = nullptr;
    const uint32_t* char_postings = nullptr;
    bool char_table_usable = false;
    const uint32_t* pair_starts = nullptr;
    const uint32_t* pair_postings = nullptr;
};

// The header and table checks over the `size` bytes of a whole file at `view` (which is suitably
// aligned for its tables, as a mapped view is); fills `views` on success. The node hierarchy is
// checked after this, then the order tables.
bool ValidateSnapshotTables(const uint8_t* view, uint64_t size, SnapshotViews& views);

// Every id of the name order and of the optional order tables names a node.
bool SnapshotOrderTablesValid(const uint32_t* name_order, const uint32_t* const* order_tables, uint32_t node_count);

}  // namespace quorl::index

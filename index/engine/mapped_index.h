#pragma once

// The in-memory view of one mapped snapshot file: the handles that keep the mapping alive and
// pointers into its tables. The file's layout and the code that fills these pointers belong to the
// snapshot reader; every reader of the base goes through this record.

#include <windows.h>

#include <cstdint>

#include "common/unique_handle.h"
#include "index/engine/node_records.h"

namespace quorl::index {

struct SnapshotHeader;
struct SnapshotVolume;

inline constexpr size_t kOptionalOrderTables = 3;

struct MappedIndex {
    common::UniqueFile file;
    common::UniqueKernelHandle mapping;
    common::UniqueMappedView view;
    uint64_t mapped_size = 0;

    const SnapshotHeader* header = nullptr;
    const NodeRecord* nodes = nullptr;
    const NodeDetails* details = nullptr;
    const wchar_t* names = nullptr;
    uint64_t name_units = 0;
    int32_t node_count = 0;
    uint32_t format_version = 0;  // the header's version; 0 while none is mapped

    const SnapshotVolume* volumes = nullptr;
    uint32_t volume_count = 0;
    const FrnEntry* frn_entries = nullptr;
    uint64_t frn_count = 0;

    // Node ids sorted by parent, then folded name, then length; the orders of the result sorts
    // when the file carries them.
    const uint32_t* name_order = nullptr;
    const uint32_t* order_tables[kOptionalOrderTables] = {};

    // The posting tables: 65537 bucket starts each, then the postings. The single-character table
    // may be present but unusable.
    const uint32_t* char_starts = nullptr;
    const uint32_t* char_postings = nullptr;
    bool char_table_usable = false;
    const uint32_t* pair_starts = nullptr;
    const uint32_t* pair_postings = nullptr;

    MappedIndex() = default;
    MappedIndex(const MappedIndex&) = delete;
    MappedIndex& operator=(const MappedIndex&) = delete;
    MappedIndex(MappedIndex&& other) noexcept;
    MappedIndex& operator=(MappedIndex&& other) noexcept;

    // Unmaps the view, closes the mapping and the file, and clears every pointer and count.
    void Close() noexcept;
};

// The number of nodes the base holds, 0 while no node table is mapped.
inline int32_t MappedNodeCount(const MappedIndex& mapped) noexcept {
    return mapped.nodes != nullptr && mapped.node_count > 0 ? mapped.node_count : 0;
}

}  // namespace quorl::index

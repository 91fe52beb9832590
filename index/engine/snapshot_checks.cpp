/*
 * Checks a snapshot image and hands out typed pointers into it. Each step relies on the one
 * before: the size covers the header, the header gives offsets and counts, and table contents are
 * read only once the table is known to fit. The resulting views copy nothing, so the image must
 * outlive them. The ids inside the order tables are left to a separate pass,
 * SnapshotOrderTablesValid, which takes the pointers found here.
 */
#include "index/engine/snapshot_checks.h"

#include <cstring>

namespace quorl::index {

namespace {

// A table of u32 or UTF-16 values is read in place, so its offset must suit its width; the writer
// puts every table on a 16-byte boundary.
bool AlignedTableFits(uint64_t offset, uint64_t count, uint64_t width, uint64_t size) noexcept {
    // For width 4, offset 4096 passes and 4098 is refused.
    return offset % width == 0 && TableFits(offset, count, width, size);
}

// Fills the posting views of one table after checking it; a zero offset leaves the table absent.
bool MapPostingTable(const uint8_t* view, uint64_t size, uint64_t offset, uint32_t node_count,
                     const uint32_t*& starts_out, const uint32_t*& postings_out) {
    // Cleared first, so an absent or refused table leaves null pointers.
    starts_out = nullptr;
    postings_out = nullptr;
    if (offset == 0) return true;
    if (!AlignedTableFits(offset, kPostingBuckets + 1, 4, size)) return false;
    const auto* starts = reinterpret_cast<const uint32_t*>(view + offset);
    // The last start is the number of postings. It may be read only because the line above proved
    // that all the starts fit.
    const uint32_t total = starts[kPostingBuckets];
    // The starts fit, so the end of the starts cannot wrap.
    if (!TableFits(offset + kPostingStartsBytes, total, 4, size)) return false;
    if (starts[0] != 0) return false;
    // Bucket k covers postings from starts[k] up to, not including, starts[k + 1]. Starts of 0, 3,
    // 3, 7 would give buckets of 3, 0 and 4 entries; a falling start would give a negative length.
    for (uint32_t k = 0; k < kPostingBuckets; ++k) {
        if (starts[k] > starts[k + 1] || starts[k + 1] > total) return false;
    }
    const uint32_t* postings = starts + kPostingBuckets + 1;
    for (uint32_t i = 0; i < total; ++i) {
        // Postings are node ids, so a reader may index the node table with them unchecked.
        if (postings[i] >= node_count) return false;
    }
    starts_out = starts;
    postings_out = postings;
    return true;
}

bool IdsBelow(const uint32_t* ids, uint32_t count, uint32_t limit) noexcept {
    for (uint32_t i = 0; i < count; ++i) {
        if (ids[i] >= limit) return false;
    }
    return true;
}

// A volume's root and first ids name nodes of the table (or none), and its node range ends inside
// the table, so that code walking a volume from its record stays inside the node table.
bool VolumeRangeFits(const SnapshotVolume& volume, uint32_t node_count) noexcept {
    const auto in_table = [node_count](int32_t id) {
        // The sign is tested before the cast, which would turn a negative id into a large number.
        return id == kNoNode || (id >= 0 && static_cast<uint32_t>(id) < node_count);
    };
    if (!in_table(volume.root_id) || !in_table(volume.first_id)) return false;
    if (volume.first_id == kNoNode) return volume.node_count == 0;
    // Subtracting cannot wrap, since first_id is known to be below node_count. With 100 nodes and
    // first id 90, up to 10 are allowed; adding instead, 90 + 4294967290 would wrap to 84 and
    // pass.
    return volume.node_count <= node_count - static_cast<uint32_t>(volume.first_id);
}

}  // namespace

// Use the views only when this returns true: the posting fields are filled on the way and may be
// set even if a later check fails.
bool ValidateSnapshotTables(const uint8_t* view, uint64_t size, SnapshotViews& views) {
    if (size < kSnapshotHeaderSize) return false;
    const auto* header = reinterpret_cast<const SnapshotHeader*>(view);
    if (std::memcmp(header->magic, kSnapshotMagic, sizeof(kSnapshotMagic)) != 0) return false;
    if (header->version < kOldestSnapshotVersion || header->version > kSnapshotVersion) return false;
    const uint32_t n = header->node_count;
    if (n > kMaxSnapshotNodes) return false;
    if (header->name_units > kMaxSnapshotNameUnits) return false;
    if (!TableFits(header->nodes_offset, n, sizeof(NodeRecord), size) ||
        !TableFits(header->details_offset, n, sizeof(NodeDetails), size) ||
        !AlignedTableFits(header->names_offset, header->name_units, 2, size) ||
        !AlignedTableFits(header->name_order_offset, n, 4, size)) {
        return false;
    }
    const uint64_t optional[kSnapshotOrderTables] = {header->order2_offset, header->order3_offset,
                                                     header->order4_offset};
    // An offset of 0 means the table is absent, which is allowed for these three but not treated
    // specially for the name order.
    for (const uint64_t offset : optional) {
        if (offset != 0 && !AlignedTableFits(offset, n, 4, size)) return false;
    }

    views.char_table_usable = (header->char_table & kPostingUsableMark) != 0;
    // The mark shares the field with the offset, so it is stripped before the rest is used as one.
    if (!MapPostingTable(view, size, header->char_table & ~kPostingUsableMark, n, views.char_starts,
                         views.char_postings)) {
        return false;
    }
    // The pair table has no such mark; a set one is refused rather than read as part of the
    // offset.
    if ((header->pair_table & kPostingUsableMark) != 0) return false;
    if (!MapPostingTable(view, size, header->pair_table, n, views.pair_starts, views.pair_postings)) return false;

    if (!TableFits(header->volumes_offset, header->volume_count, sizeof(SnapshotVolume), size) ||
        !TableFits(header->frn_offset, header->frn_count, sizeof(FrnEntry), size)) {
        return false;
    }
    const auto* volumes = reinterpret_cast<const SnapshotVolume*>(view + header->volumes_offset);
    for (uint32_t i = 0; i < header->volume_count; ++i) {
        if (!VolumeRangeFits(volumes[i], n)) return false;
    }

    const auto* nodes = reinterpret_cast<const NodeRecord*>(view + header->nodes_offset);
    for (uint32_t id = 0; id < n; ++id) {
        // Added in 64 bits: in 32 bits, 4294967290 + 10 would wrap to 4 and pass.
        if (uint64_t{nodes[id].name_offset} + nodes[id].name_length > header->name_units) return false;
    }

    views.header = header;
    views.nodes = nodes;
    views.details = reinterpret_cast<const NodeDetails*>(view + header->details_offset);
    views.names = reinterpret_cast<const wchar_t*>(view + header->names_offset);
    views.name_units = header->name_units;
    views.node_count = static_cast<int32_t>(n);
    // An empty table gives a null pointer, so the count has to be looked at first.
    views.volumes = header->volume_count != 0 ? volumes : nullptr;
    views.volume_count = header->volume_count;
    views.frn_entries =
        header->frn_count != 0 ? reinterpret_cast<const FrnEntry*>(view + header->frn_offset) : nullptr;
    views.frn_count = header->frn_count;
    views.name_order = reinterpret_cast<const uint32_t*>(view + header->name_order_offset);
    for (size_t i = 0; i < kSnapshotOrderTables; ++i) {
        views.order_tables[i] = optional[i] != 0 ? reinterpret_cast<const uint32_t*>(view + optional[i]) : nullptr;
    }
    return true;
}

// Reads every id of every table present, and expects tables already known to hold node_count
// entries. Absent ones are null and skipped, but name_order must not be null unless node_count is
// 0.
bool SnapshotOrderTablesValid(const uint32_t* name_order, const uint32_t* const* order_tables, uint32_t node_count) {
    if (!IdsBelow(name_order, node_count, node_count)) return false;
    for (size_t i = 0; i < kSnapshotOrderTables; ++i) {
        if (order_tables[i] != nullptr && !IdsBelow(order_tables[i], node_count, node_count)) return false;
    }
    return true;
}

}  // namespace quorl::index

#include <windows.h>

#include <cstring>

#include "core/runtime_log.h"
#include "index/engine/engine.h"
#include "index/engine/hierarchy_check.h"
#include "index/engine/snapshot_format.h"

namespace quorl::index {

namespace {

// A table of u32 or UTF-16 values is read in place, so its offset must suit its width; the writer
// puts every table on a 16-byte boundary.
bool AlignedTableFits(uint64_t offset, uint64_t count, uint64_t width, uint64_t size) noexcept {
    return offset % width == 0 && TableFits(offset, count, width, size);
}

// Fills the posting views of one table after checking it; a zero offset leaves the table absent.
bool MapPostingTable(const uint8_t* view, uint64_t size, uint64_t offset, uint32_t node_count,
                     const uint32_t*& starts_out, const uint32_t*& postings_out) {
    starts_out = nullptr;
    postings_out = nullptr;
    if (offset == 0) return true;
    if (!AlignedTableFits(offset, kPostingBuckets + 1, 4, size)) return false;
    const auto* starts = reinterpret_cast<const uint32_t*>(view + offset);
    const uint32_t total = starts[kPostingBuckets];
    // The starts fit, so the end of the starts cannot wrap.
    if (!TableFits(offset + kPostingStartsBytes, total, 4, size)) return false;
    if (starts[0] != 0) return false;
    for (uint32_t k = 0; k < kPostingBuckets; ++k) {
        if (starts[k] > starts[k + 1] || starts[k + 1] > total) return false;
    }
    const uint32_t* postings = starts + kPostingBuckets + 1;
    for (uint32_t i = 0; i < total; ++i) {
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
        return id == kNoNode || (id >= 0 && static_cast<uint32_t>(id) < node_count);
    };
    if (!in_table(volume.root_id) || !in_table(volume.first_id)) return false;
    if (volume.first_id == kNoNode) return volume.node_count == 0;
    return volume.node_count <= node_count - static_cast<uint32_t>(volume.first_id);
}

// The checks of the header and of every table; fills the views of `index` as it goes.
bool ValidateMappedTables(MappedIndex& index) {
    const auto* view = static_cast<const uint8_t*>(index.view.Get());
    const uint64_t size = index.mapped_size;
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
    const uint64_t optional[kOptionalOrderTables] = {header->order2_offset, header->order3_offset,
                                                     header->order4_offset};
    for (const uint64_t offset : optional) {
        if (offset != 0 && !AlignedTableFits(offset, n, 4, size)) return false;
    }

    index.char_table_usable = (header->char_table & kPostingUsableMark) != 0;
    if (!MapPostingTable(view, size, header->char_table & ~kPostingUsableMark, n, index.char_starts,
                         index.char_postings)) {
        return false;
    }
    if ((header->pair_table & kPostingUsableMark) != 0) return false;
    if (!MapPostingTable(view, size, header->pair_table, n, index.pair_starts, index.pair_postings)) return false;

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
        if (uint64_t{nodes[id].name_offset} + nodes[id].name_length > header->name_units) return false;
    }

    index.header = header;
    index.format_version = header->version;
    index.nodes = nodes;
    index.details = reinterpret_cast<const NodeDetails*>(view + header->details_offset);
    index.names = reinterpret_cast<const wchar_t*>(view + header->names_offset);
    index.name_units = header->name_units;
    index.node_count = static_cast<int32_t>(n);
    index.volumes = header->volume_count != 0 ? volumes : nullptr;
    index.volume_count = header->volume_count;
    index.frn_entries =
        header->frn_count != 0 ? reinterpret_cast<const FrnEntry*>(view + header->frn_offset) : nullptr;
    index.frn_count = header->frn_count;
    index.name_order = reinterpret_cast<const uint32_t*>(view + header->name_order_offset);
    for (size_t i = 0; i < kOptionalOrderTables; ++i) {
        index.order_tables[i] = optional[i] != 0 ? reinterpret_cast<const uint32_t*>(view + optional[i]) : nullptr;
    }
    return true;
}

bool OrderTablesValid(const MappedIndex& index) {
    const auto n = static_cast<uint32_t>(index.node_count);
    if (!IdsBelow(index.name_order, n, n)) return false;
    for (const uint32_t* table : index.order_tables) {
        if (table != nullptr && !IdsBelow(table, n, n)) return false;
    }
    return true;
}

void RecordMappedHierarchyFault(const HierarchyFault& fault, const MappedIndex& index) {
    diag::RecordEvent("index_hierarchy_rejected",
                      {{"operation", diag::CurrentOperation()},
                       {"reason", fault.reason},
                       {"node", static_cast<uint64_t>(static_cast<int64_t>(fault.node))},
                       {"parent", static_cast<uint64_t>(static_cast<int64_t>(fault.parent))},
                       {"nodes", static_cast<uint64_t>(index.node_count)},
                       {"cache_version", index.header->version}},
                      diag::kSeverityFailure);
}

}  // namespace

bool Engine::MapSnapshot(const std::wstring& path, std::unique_ptr<MappedIndex>& owner) {
    auto index = std::make_unique<MappedIndex>();
    // The handles are closed before the failure is reported, so the error is the last one set.
    const auto fail = [&index, &path](const char* event, DWORD error) {
        index.reset();
        return FailOperation(event, error, path);
    };
    index->file.Reset(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!index->file) return fail("filename_map_open_failed", GetLastError());
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(index->file.Get(), &size)) return fail("filename_map_size_failed", GetLastError());
    if (size.QuadPart < static_cast<LONGLONG>(kSnapshotHeaderSize)) {
        return fail("filename_map_validation_failed", ERROR_INVALID_DATA);
    }
    index->mapped_size = static_cast<uint64_t>(size.QuadPart);
    if (index->mapped_size > SIZE_MAX) return fail("filename_map_validation_failed", ERROR_INVALID_DATA);
    index->mapping.Reset(CreateFileMappingW(index->file.Get(), nullptr, PAGE_READONLY, 0, 0, nullptr));
    if (!index->mapping) return fail("filename_map_create_failed", GetLastError());
    index->view.Reset(MapViewOfFile(index->mapping.Get(), FILE_MAP_READ, 0, 0, 0));
    if (!index->view) return fail("filename_map_view_failed", GetLastError());

    if (!ValidateMappedTables(*index)) {
        return fail("filename_map_validation_failed", ERROR_INVALID_DATA);
    }
    HierarchyFault fault;
    if (!ValidateHierarchy(index->node_count, index->nodes, &fault)) {
        RecordMappedHierarchyFault(fault, *index);
        return fail("filename_map_hierarchy_failed", ERROR_INVALID_DATA);
    }
    if (!OrderTablesValid(*index)) return fail("filename_map_validation_failed", ERROR_INVALID_DATA);
    owner = std::move(index);
    return true;
}

}  // namespace quorl::index

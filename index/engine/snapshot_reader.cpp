/*
 * Maps a snapshot file read-only and hands it over as a MappedIndex once its bytes have passed
 * three checks in a fixed order: the tables, the node hierarchy, then the order tables. The order
 * matters because the later checks read through pointers and counts that the table check fills in.
 * The pointers lead into the mapped view, so they hold only while the MappedIndex that owns the
 * view lives.
 */
#include <windows.h>

#include "core/runtime_log.h"
#include "index/engine/engine.h"
#include "index/engine/hierarchy_check.h"
#include "index/engine/snapshot_checks.h"
#include "index/engine/snapshot_format.h"

namespace quorl::index {

namespace {

// One loop bound serves both the index's array and the views' array in the copy below, so the two
// sizes must agree.
static_assert(kOptionalOrderTables == kSnapshotOrderTables);

// The checks of the header and of every table; fills the views of `index` as it goes.
bool ValidateMappedTables(MappedIndex& index) {
    // The fields are copied only after the whole check passes, so a rejected file leaves none of
    // these pointers set in the index.
    SnapshotViews views;
    if (!ValidateSnapshotTables(static_cast<const uint8_t*>(index.view.Get()), index.mapped_size, views)) return false;
    index.char_table_usable = views.char_table_usable;
    index.char_starts = views.char_starts;
    index.char_postings = views.char_postings;
    index.pair_starts = views.pair_starts;
    index.pair_postings = views.pair_postings;
    index.header = views.header;
    index.format_version = views.header->version;
    index.nodes = views.nodes;
    index.details = views.details;
    index.names = views.names;
    index.name_units = views.name_units;
    index.node_count = views.node_count;
    index.volumes = views.volumes;
    index.volume_count = views.volume_count;
    index.frn_entries = views.frn_entries;
    index.frn_count = views.frn_count;
    index.name_order = views.name_order;
    for (size_t i = 0; i < kOptionalOrderTables; ++i) index.order_tables[i] = views.order_tables[i];
    return true;
}

bool OrderTablesValid(const MappedIndex& index) {
    return SnapshotOrderTablesValid(index.name_order, index.order_tables, static_cast<uint32_t>(index.node_count));
}

// Reads index.header, so it may run only after ValidateMappedTables has succeeded. A negative id
// is sign-extended before it becomes unsigned.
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
        // The error code was already read as an argument, so closing the handles here cannot
        // overwrite it.
        index.reset();
        return FailOperation(event, error, path);
    };
    // Sharing delete access lets the file be renamed while it is mapped, which PublishSnapshot
    // does right after mapping the temporary.
    index->file.Reset(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!index->file) return fail("filename_map_open_failed", GetLastError());
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(index->file.Get(), &size)) return fail("filename_map_size_failed", GetLastError());
    // A file under 128 bytes cannot hold the header. This also stops an empty file, which Windows
    // refuses to map.
    if (size.QuadPart < static_cast<LONGLONG>(kSnapshotHeaderSize)) {
        return fail("filename_map_validation_failed", ERROR_INVALID_DATA);
    }
    index->mapped_size = static_cast<uint64_t>(size.QuadPart);
    // Matters only where size_t is narrower than 64 bits.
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
    // Ownership passes only here; after any failure `owner` still holds what the caller had.
    owner = std::move(index);
    return true;
}

}  // namespace quorl::index

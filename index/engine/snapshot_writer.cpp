/*
 * Writes a complete snapshot to the path with ".tmp" added, the file that PublishSnapshot later
 * maps and moves into place. Limits and hierarchy are checked before the file is created; then the
 * posting tables are built, since their sizes decide the offsets in the header. The header goes
 * out first, so every offset is settled before the first byte is written, and the writes that
 * follow must land exactly where it says. Any failure reported after the file is opened closes and
 * deletes the temporary.
 */
#include <windows.h>

#include <algorithm>
#include <cstring>

#include "common/unique_handle.h"
#include "core/runtime_log.h"
#include "index/engine/engine.h"
#include "index/engine/hierarchy_check.h"
#include "index/engine/snapshot_format.h"
#include "index/engine/snapshot_tables.h"

namespace quorl::index {

namespace {

constexpr DWORD kWriteChunkBytes = 0x100000;

// Writes the bytes in chunks of at most 1 MiB; a chunk that writes nothing is a write fault.
bool WriteAll(HANDLE file, const void* data, uint64_t bytes) {
    const auto* cursor = static_cast<const uint8_t*>(data);
    while (bytes > 0) {
        // The minimum is taken in 64 bits before narrowing, so a size above 4 GiB is not cut. 2.5
        // MiB goes out as 1, 1 and 0.5 MiB.
        const DWORD chunk = static_cast<DWORD>(std::min<uint64_t>(bytes, kWriteChunkBytes));
        DWORD written = 0;
        if (!WriteFile(file, cursor, chunk, &written, nullptr)) return false;
        if (written == 0) {
            // WriteFile reported success here, so an error is set by hand for the caller that
            // reads GetLastError.
            SetLastError(ERROR_WRITE_FAULT);
            return false;
        }
        // Advances by what was really written, so a short write is continued and not skipped.
        cursor += written;
        bytes -= written;
    }
    return true;
}

bool SeekTo(HANDLE file, uint64_t offset) {
    LARGE_INTEGER position;
    position.QuadPart = static_cast<LONGLONG>(offset);
    return SetFilePointerEx(file, position, nullptr, FILE_BEGIN) != 0;
}

bool WriteAt(HANDLE file, uint64_t offset, const void* data, uint64_t bytes) {
    return SeekTo(file, offset) && WriteAll(file, data, bytes);
}

// The postings follow the starts with no seek, so they rely on the file position the first write
// leaves behind.
bool WritePostingsAt(HANDLE file, uint64_t offset, const PostingTableData& table) {
    return WriteAt(file, offset, table.starts.data(), table.starts.size() * 4) &&
           WriteAll(file, table.postings.data(), table.postings.size() * 4);
}

// Must equal what WritePostingsAt writes, as the next table's offset is computed from it. An empty
// table still takes 65537 * 4 = 262148 bytes.
uint64_t PostingTableBytes(const PostingTableData& table) { return (kPostingBuckets + 1 + table.postings.size()) * 4; }

SnapshotVolume VolumeRecordOf(const Engine::VolState& volume, uint64_t frn_entries_offset) {
    SnapshotVolume record;
    // Zeroes the unused units of volume_key too, so equal volumes give equal bytes.
    std::memset(&record, 0, sizeof(record));
    record.drive_letter = volume.drive_letter;
    record.kind = static_cast<uint16_t>(volume.kind);
    record.frn_count = static_cast<uint32_t>(volume.frn_unsorted.size());
    record.node_count = volume.node_count;
    record.journal_id = volume.journal_id;
    record.next_usn = volume.next_usn;
    record.root_id = volume.root_id;
    record.first_id = volume.first_id;
    record.frn_entries_offset = frn_entries_offset;
    // The last unit stays 0, so a key is cut to 63 units and always terminated.
    const size_t units = std::min<size_t>(volume.volume_key.size(), kVolumeKeyUnits - 1);
    std::copy_n(volume.volume_key.data(), units, record.volume_key);
    return record;
}

std::vector<FrnEntry> SortedFrnEntries(const Engine::VolState& volume) {
    std::vector<FrnEntry> entries;
    entries.reserve(volume.frn_unsorted.size());
    for (const FrnPair& pair : volume.frn_unsorted) entries.push_back({pair.file_reference, pair.node, 0});
    // Stable, so that the same tables always give the same bytes.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const FrnEntry& a, const FrnEntry& b) { return a.file_reference < b.file_reference; });
    return entries;
}

void RecordWriteHierarchyFault(const HierarchyFault& fault, size_t nodes) {
    diag::RecordEvent("index_write_invalid_hierarchy",
                      {{"operation", diag::CurrentOperation()},
                       {"nodes", nodes},
                       {"error", ERROR_INVALID_DATA},
                       {"reason", fault.reason},
                       {"node", static_cast<uint64_t>(static_cast<int64_t>(fault.node))},
                       {"parent", static_cast<uint64_t>(static_cast<int64_t>(fault.parent))}},
                      diag::kSeverityFailure);
}

}  // namespace

bool Engine::WriteSnapshot(const std::wstring& path, const NodeTables& tables, const std::vector<VolState>& volumes,
                           uint64_t built) {
    const uint64_t node_count = tables.nodes.size();
    const uint64_t name_units = tables.names.size();
    // A node and its details share one id as their index, so the two arrays must have the same
    // length.
    if (node_count > kMaxSnapshotNodes || name_units > kMaxSnapshotNameUnits ||
        tables.details.size() != tables.nodes.size()) {
        return FailOperation("filename_write_limit_failed", ERROR_FILE_TOO_LARGE, path);
    }
    HierarchyFault fault;
    if (!ValidateHierarchy(tables, &fault)) {
        RecordWriteHierarchyFault(fault, tables.nodes.size());
        return FailOperation("filename_write_hierarchy_failed", ERROR_INVALID_DATA, path);
    }

    const std::wstring temporary = path + L".tmp";
    // Opened without sharing, so nothing else can open the file until the handle is closed.
    // CREATE_ALWAYS empties a temporary left by an earlier run.
    common::UniqueFile file(
        CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return FailOperation("filename_write_open_failed", GetLastError(), temporary);
    const auto discard = [&](const char* event, DWORD error) {
        // The handle does not share delete access, so the file cannot be deleted until it is
        // closed.
        file.Reset();
        DeleteFileW(temporary.c_str());
        return FailOperation(event, error, temporary);
    };

    PostingTableData chars;
    PostingTableData pairs;
    if (!BuildCharPostings(tables, chars) || !BuildPairPostings(tables, pairs)) {
        return discard("filename_write_prefix_limit_failed", ERROR_FILE_TOO_LARGE);
    }

    uint64_t frn_total = 0;
    for (const VolState& volume : volumes) frn_total += static_cast<uint32_t>(volume.frn_unsorted.size());

    SnapshotHeader header;
    // The offsets of order2 to order4 are not set below and stay 0; the name order is the one
    // order table written here.
    std::memset(&header, 0, sizeof(header));
    std::memcpy(header.magic, kSnapshotMagic, sizeof(header.magic));
    header.version = kSnapshotVersion;
    header.node_count = static_cast<uint32_t>(node_count);
    header.volume_count = static_cast<uint32_t>(volumes.size());
    header.built = built;
    header.nodes_offset = kSnapshotHeaderSize;
    // Not rounded up, because the details are written straight after the nodes without a seek. The
    // offsets that are rounded belong to tables reached by a seek: an end at 1000 becomes (1000 +
    // 15) & ~15 = 1008.
    header.details_offset = header.nodes_offset + node_count * sizeof(NodeRecord);
    header.names_offset = AlignSnapshotOffset(header.details_offset + node_count * sizeof(NodeDetails));
    header.name_units = name_units;
    header.name_order_offset = AlignSnapshotOffset(header.names_offset + name_units * 2);
    const uint64_t char_offset = AlignSnapshotOffset(header.name_order_offset + node_count * 4);
    // The plain offset stays in char_offset, since the marked value would be wrong for the sums
    // and the seek below.
    header.char_table = char_offset | kPostingUsableMark;
    header.pair_table = AlignSnapshotOffset(char_offset + PostingTableBytes(chars));
    header.volumes_offset = AlignSnapshotOffset(header.pair_table + PostingTableBytes(pairs));
    header.frn_offset = header.volumes_offset + volumes.size() * sizeof(SnapshotVolume);
    header.frn_count = frn_total & 0xFFFFFFFFull;

    const std::vector<uint32_t> order = BuildNameOrder(tables);

    std::vector<SnapshotVolume> records;
    records.reserve(volumes.size());
    // Each volume's entries begin where the previous volume's end. With 3 and 5 entries, the
    // second starts 3 * sizeof(FrnEntry) after frn_offset. A volume without entries has the same
    // offset as the next one.
    uint64_t frn_entries_offset = header.frn_offset;
    for (const VolState& volume : volumes) {
        records.push_back(VolumeRecordOf(volume, frn_entries_offset));
        frn_entries_offset += uint64_t{records.back().frn_count} * sizeof(FrnEntry);
    }

    HANDLE handle = file.Get();
    // The chain stops at the first failure, so the GetLastError below still describes the write
    // that failed.
    bool ok = WriteAll(handle, &header, sizeof(header)) &&
              WriteAll(handle, tables.nodes.data(), node_count * sizeof(NodeRecord)) &&
              WriteAll(handle, tables.details.data(), node_count * sizeof(NodeDetails)) &&
              WriteAt(handle, header.names_offset, tables.names.data(), name_units * 2) &&
              WriteAt(handle, header.name_order_offset, order.data(), order.size() * 4) &&
              WritePostingsAt(handle, char_offset, chars) && WritePostingsAt(handle, header.pair_table, pairs) &&
              WriteAt(handle, header.volumes_offset, records.data(), records.size() * sizeof(SnapshotVolume)) &&
              SeekTo(handle, header.frn_offset);
    // Entries are written in the order of the volume records and without seeks, which is what
    // makes the offsets stored in those records true.
    for (size_t i = 0; ok && i < volumes.size(); ++i) {
        if (volumes[i].frn_unsorted.empty()) continue;
        const std::vector<FrnEntry> entries = SortedFrnEntries(volumes[i]);
        ok = WriteAll(handle, entries.data(), entries.size() * sizeof(FrnEntry));
    }
    // A seek alone does not lengthen a file. With no volumes nothing is written at the last
    // offsets, and this extends the file to frn_offset; TableFits rejects an offset past the end
    // even for an empty table.
    if (ok) ok = SetEndOfFile(handle) != 0;
    if (!ok) return discard("filename_write_data_failed", GetLastError());
    file.Reset();
    return true;
}

}  // namespace quorl::index

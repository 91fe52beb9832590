#include <windows.h>

#include <algorithm>
#include <unordered_set>
#include <utility>

#include "index/engine/engine.h"
#include "index/engine/feed_paths.h"
#include "index/engine/node_names.h"
#include "index/engine/node_paths.h"

namespace quorl::index {

namespace {

constexpr size_t kNoTreeRecord = static_cast<size_t>(-1);
// The engine's snapshots, logs and their old folders all start so.
constexpr std::wstring_view kEngineFilePrefix = L"quorl-index";
// Parent chains this deep are rare enough to pay for a set that catches a loop among them.
constexpr size_t kTreeCycleGuardDepth = 64;
constexpr uint64_t kTreeProgressNodes = 16384;
constexpr uint64_t kTreeRecordNumberMask = 0xFFFFFFFFFFFFull;
// NTFS gives the root folder this record number on every volume.
constexpr uint64_t kTreeRootRecordNumber = 5;

// Win32 names beat POSIX names, which beat DOS and unknown ones.
uint8_t TreeNameSpaceRank(uint8_t name_space) noexcept {
    if (name_space == 1 || name_space == 3) return 0;
    if (name_space == 0) return 1;
    return 2;
}

// The engine's own files never enter the index, or every write of a snapshot or feed would show
// up as a change of the index itself.
bool IsEngineOwnName(std::wstring_view name) {
    if (IsChangeFeedFile(name)) return true;
    return name.size() >= kEngineFilePrefix.size() &&
           NamesEqualFolded(name.substr(0, kEngineFilePrefix.size()), kEngineFilePrefix);
}

// The index of the record with that reference in records sorted by reference.
size_t FindTreeRecord(const std::vector<ScanRecord>& records, uint64_t reference) noexcept {
    const auto found =
        std::lower_bound(records.begin(), records.end(), reference,
                         [](const ScanRecord& record, uint64_t value) { return record.reference < value; });
    if (found == records.end() || found->reference != reference) return kNoTreeRecord;
    return static_cast<size_t>(found - records.begin());
}

// Keeps one record per reference, sorted ones in: the first named record of the best name space,
// completed by what the others know of size, time and the directory flag.
void MergeTreeDuplicates(std::vector<ScanRecord>& records) {
    size_t kept = 0;
    for (size_t i = 0; i < records.size(); ++i) {
        if (kept > 0 && records[kept - 1].reference == records[i].reference) {
            ScanRecord& keep = records[kept - 1];
            ScanRecord& duplicate = records[i];
            if (!keep.name.empty() && TreeNameSpaceRank(duplicate.nameSpace) >= TreeNameSpaceRank(keep.nameSpace)) {
                if (duplicate.size != 0) keep.size = duplicate.size;
                if (duplicate.lastWriteTime != 0) keep.lastWriteTime = duplicate.lastWriteTime;
                if (duplicate.directory != 0) keep.directory = 1;
            } else {
                const int32_t node = keep.nodeId;
                keep = std::move(duplicate);
                keep.nodeId = node;
            }
            continue;
        }
        if (kept != i) records[kept] = std::move(records[i]);
        ++kept;
    }
    records.resize(kept);
}

// Without a known reference of the root folder, the record numbered 5 is the root: taken as an
// ordinary folder it would become an excluded "." below the volume node, and everything below it
// would inherit the exclusion.
uint64_t TreeRootReference(const std::vector<ScanRecord>& records, uint64_t root_reference) noexcept {
    if (root_reference != 0) return root_reference;
    for (const ScanRecord& record : records) {
        if ((record.reference & kTreeRecordNumberMask) == kTreeRootRecordNumber) return record.reference;
    }
    return 0;
}

// False when the path grows past the longest a node may have.
bool AppendTreePathName(std::wstring& path, std::wstring_view name) {
    if (path.empty() || path.back() != L'\\') path.push_back(L'\\');
    path.append(name);
    return path.size() <= kMaxNodePathUnits;
}

}  // namespace

bool Engine::BuildTree(VolState state, uint64_t root_reference, std::vector<ScanRecord> records) {
    std::vector<ScanRecord> links;
    size_t kept = 0;
    size_t name_units = 0;
    for (size_t i = 0; i < records.size(); ++i) {
        name_units += std::min<size_t>(records[i].name.size(), kMaxStoredNameUnits);
        if (records[i].isLink != 0) {
            links.push_back(std::move(records[i]));
            continue;
        }
        if (kept != i) records[kept] = std::move(records[i]);
        ++kept;
    }
    records.resize(kept);
    // The table hands its records out in record order, which is mostly reference order already;
    // records strictly in order have only the one sorted order, so the sort is left out for them.
    const auto out_of_order = std::adjacent_find(
        records.begin(), records.end(),
        [](const ScanRecord& a, const ScanRecord& b) { return a.reference >= b.reference; });
    if (out_of_order != records.end()) {
        std::sort(records.begin(), records.end(),
                  [](const ScanRecord& a, const ScanRecord& b) { return a.reference < b.reference; });
    }
    MergeTreeDuplicates(records);
    root_reference = TreeRootReference(records, root_reference);

    // Every record may become a node, and the volume node comes first: the tables grow once.
    const size_t most_nodes = records.size() + links.size() + 1;
    build_tables.nodes.reserve(build_tables.nodes.size() + most_nodes);
    build_tables.details.reserve(build_tables.details.size() + most_nodes);
    build_tables.names.reserve(build_tables.names.size() + name_units + 2);
    state.frn_unsorted.reserve(state.frn_unsorted.size() + most_nodes);

    const wchar_t volume_name[] = {static_cast<wchar_t>(state.drive_letter), L':'};
    const int32_t root_id = AddNode(build_tables, kNoNode, std::wstring_view(volume_name, 2),
                                    NodeFlags::Directory | NodeFlags::Excluded, root_reference, 0, 0, false, nullptr);
    state.root_id = root_id;
    state.first_id = root_id;
    if (root_reference != 0) {
        const size_t root_record = FindTreeRecord(records, root_reference);
        if (root_record != kNoTreeRecord) records[root_record].nodeId = root_id;
        state.frn_unsorted.push_back({root_reference, root_id});
    }

    const auto excluded_below = [&](int32_t parent, std::wstring_view name, std::wstring_view path) {
        const bool inherited = parent != root_id && (build_tables.nodes[parent].flags & NodeFlags::Excluded) != 0;
        return inherited || IsSkippedName(parent == root_id, name) || IsUnderExcludedPath(path);
    };
    const bool index_dir_on_volume = index_dir_reference != 0 && index_dir_drive == state.drive_letter;
    uint64_t added = 0;
    std::vector<size_t> stack;
    std::unordered_set<size_t> seen;
    std::wstring path;
    std::wstring attach_path;
    int32_t attach_path_id = kNoNode;
    // The files of one folder follow each other, and each walk looks that folder up.
    uint64_t looked_up_reference = 0;
    size_t looked_up = kNoTreeRecord;
    bool any_looked_up = false;
    for (size_t start = 0; start < records.size(); ++start) {
        if (!running.load() || added >= kMaxVolumeRecords) break;
        if (records[start].nodeId >= 0) continue;

        // Up the parent chain to the first placed folder; the chain's records go on the stack.
        stack.clear();
        seen.clear();
        int32_t attach = root_id;
        uint64_t current = records[start].reference;
        for (;;) {
            if (index_dir_on_volume && current == index_dir_reference) {
                stack.clear();
                break;
            }
            if (current == root_reference) break;
            size_t found = start;
            if (current != records[start].reference) {
                if (!any_looked_up || current != looked_up_reference) {
                    looked_up = FindTreeRecord(records, current);
                    looked_up_reference = current;
                    any_looked_up = true;
                }
                found = looked_up;
            }
            if (found == kNoTreeRecord || records[found].name.empty()) break;
            if (records[found].nodeId >= 0) {
                attach = records[found].nodeId;
                break;
            }
            if (stack.size() >= kTreeCycleGuardDepth) {
                if (seen.empty()) seen.insert(stack.begin(), stack.end());
                if (!seen.insert(found).second) break;
            }
            stack.push_back(found);
            if (records[found].parent == current) break;
            current = records[found].parent;
        }

        const uint64_t added_before = added;
        if (!stack.empty()) {
            // Records of one folder tend to follow each other in the table, so the folder's path is
            // kept for the next walk that ends at it.
            if (attach != attach_path_id) {
                attach_path = BuildTablesNodePath(build_tables, attach);
                attach_path_id = attach;
            }
            if (attach_path.empty()) return false;
            path = attach_path;
        }
        while (!stack.empty()) {
            ScanRecord& record = records[stack.back()];
            stack.pop_back();
            // Its contents take its place below its parent.
            if (IsEngineOwnName(record.name)) continue;
            if (!AppendTreePathName(path, record.name)) return false;
            uint8_t flags = record.directory != 0 ? NodeFlags::Directory : 0;
            if (excluded_below(attach, record.name, path)) flags |= NodeFlags::Excluded;
            const int32_t id = AddNode(build_tables, attach, record.name, flags, record.reference, record.size,
                                       record.lastWriteTime, false, nullptr);
            record.nodeId = id;
            attach = id;
            state.frn_unsorted.push_back({record.reference, id});
            ++added;
        }
        indexed_count.store(static_cast<uint64_t>(build_tables.Count()));
        if (added / kTreeProgressNodes != added_before / kTreeProgressNodes) PostProgress(false);
    }

    for (const ScanRecord& link : links) {
        if (!running.load() || added >= kMaxVolumeRecords) break;
        if (link.name.empty() || IsEngineOwnName(link.name)) continue;
        int32_t parent_id = root_id;
        if (link.parent != root_reference) {
            const size_t parent = FindTreeRecord(records, link.parent);
            if (parent == kNoTreeRecord || records[parent].directory == 0 || records[parent].nodeId < 0) continue;
            parent_id = records[parent].nodeId;
        }
        uint64_t size = link.size;
        uint64_t last_write = link.lastWriteTime;
        const size_t own = FindTreeRecord(records, link.reference);
        if (own != kNoTreeRecord) {
            const ScanRecord& file = records[own];
            if (file.directory != 0) continue;
            // A second spelling of the primary name in its own folder is not a second name.
            if (file.nodeId >= 0 && build_tables.nodes[file.nodeId].parent == parent_id &&
                NamesEqualFolded(file.name, link.name)) {
                continue;
            }
            size = file.size;
            last_write = file.lastWriteTime;
        }
        std::wstring link_path = BuildTablesNodePath(build_tables, parent_id);
        if (link_path.empty() || !AppendTreePathName(link_path, link.name)) continue;
        const uint8_t flags = excluded_below(parent_id, link.name, link_path) ? NodeFlags::Excluded : 0;
        const int32_t id =
            AddNode(build_tables, parent_id, link.name, flags, link.reference, size, last_write, false, nullptr);
        state.frn_unsorted.push_back({link.reference, id});
        ++added;
        if (added % kTreeProgressNodes == 0) {
            indexed_count.store(static_cast<uint64_t>(build_tables.Count()));
            PostProgress(false);
        }
    }

    indexed_count.store(static_cast<uint64_t>(build_tables.Count()));
    // A tree cut short by a stop is no index of the volume.
    if (added == 0 || !running.load()) return false;
    state.node_count = added + 1;
    build_volumes.push_back(std::move(state));
    return true;
}

}  // namespace quorl::index

/*
 * Cuts the merged node tables into one self-contained snapshot per volume, and later maps those
 * snapshots next to the merged base. Publishing writes each slice with the build number of the
 * merged tables; attaching accepts a slice only when that number, its node count and its volume
 * key agree with the base. Both work in machine scope only. Publishing treats each volume on its
 * own, while attaching takes the whole set or nothing.
 */
#include <windows.h>

#include <algorithm>
#include <cwchar>
#include <string>
#include <vector>

#include "app/index_clients/index_volumes.h"
#include "index/engine/engine.h"
#include "index/engine/index_directory.h"
#include "index/engine/shard_store.h"
#include "index/engine/snapshot_format.h"

namespace quorl::index {

namespace {

// The slice [first, end) of the merged tables made to stand alone: parents, subtree ends and name
// offsets relative to the slice and its own pool.
void CutVolumeSlice(const NodeTables& merged, int32_t first, int32_t end, NodeTables& slice) {
    // With `first` 1000 and `end` 1500, merged node 1203 with parent 1100 and subtree end 1210
    // becomes node 203 with parent 100 and subtree end 210.
    const size_t count = static_cast<size_t>(end - first);
    slice.nodes.reserve(count);
    slice.details.reserve(count);
    for (int32_t id = first; id < end; ++id) {
        NodeRecord node = merged.nodes[static_cast<size_t>(id)];
        // The first node is the slice's root, so its merged parent is dropped whatever it is. A
        // parent outside the range would point at another volume's node once made relative.
        if (id == first || node.parent < first || node.parent >= end) {
            node.parent = kNoNode;
        } else {
            node.parent -= first;
        }
        // Added in 64 bits, so a large offset plus the length cannot wrap and pass the bounds
        // check below.
        const uint64_t name_end = static_cast<uint64_t>(node.name_offset) + node.name_length;
        // Taken before the name is appended: this is where it will start in the slice's own pool.
        const uint32_t own_offset = static_cast<uint32_t>(slice.names.size());
        if (name_end <= merged.names.size()) {
            slice.names.insert(slice.names.end(), merged.names.begin() + node.name_offset,
                               merged.names.begin() + static_cast<ptrdiff_t>(name_end));
        } else {
            // A name outside the source pool is not copied; an empty name keeps the file valid.
            node.name_length = 0;
        }
        node.name_offset = own_offset;
        const uint64_t subtree_end = node.subtree_end;
        // The end is exclusive, so one equal to `end` is still valid: a root covering all of 1000
        // to 1500 gets 500. An end outside the range becomes 0.
        node.subtree_end = subtree_end >= static_cast<uint64_t>(first) && subtree_end <= static_cast<uint64_t>(end)
                               ? static_cast<uint32_t>(subtree_end - static_cast<uint64_t>(first))
                               : 0;
        slice.nodes.push_back(node);
        // Gives each node an entry even when the merged details are shorter, which keeps the two
        // tables the same length.
        slice.details.push_back(static_cast<size_t>(id) < merged.details.size()
                                    ? merged.details[static_cast<size_t>(id)]
                                    : NodeDetails{});
    }
}

// The volume record of a slice: its ids from 0, and only its own file references, made relative.
Engine::VolState SliceVolumeState(const Engine::VolState& volume, int32_t first, int32_t end) {
    Engine::VolState state;
    state.drive_letter = volume.drive_letter;
    state.kind = volume.kind;
    state.volume_key = volume.volume_key;
    state.journal_id = volume.journal_id;
    state.caught_up = volume.caught_up;
    state.next_usn = volume.next_usn;
    state.departed = volume.departed;
    // The root is node 0 because the slice begins with the volume's first node.
    state.root_id = 0;
    state.first_id = 0;
    state.node_count = static_cast<uint64_t>(end - first);
    for (const FrnPair& pair : volume.frn_unsorted) {
        if (pair.node >= first && pair.node < end) {
            state.frn_unsorted.push_back({pair.file_reference, pair.node - first});
        }
    }
    return state;
}

// The key field has a fixed size and may be filled to its last unit without a terminator, so the
// scan is bounded by kVolumeKeyUnits as well.
std::wstring MappedVolumeKey(const SnapshotVolume& volume) {
    size_t length = 0;
    while (length < kVolumeKeyUnits && volume.volume_key[length] != L'\0') ++length;
    return std::wstring(volume.volume_key, length);
}

}  // namespace

// A volume that fails is passed over and the others are still published. The caller gets no
// result; a shard left behind from an earlier build is recognised by its build number when shards
// are attached.
void Engine::PublishVolumeShards(const NodeTables& merged, const std::vector<VolState>& volumes, uint64_t built) {
    if (!IsMachineScope() || merged.nodes.empty()) return;
    const std::wstring store = ShardStoreRoot();
    if (store.empty()) return;
    // The aggregate's publish normally made it already; its own shard folder is made below.
    CreateDirectoryW(store.c_str(), nullptr);
    const std::wstring root = VolumeShardRoot();
    const uint64_t merged_count = merged.nodes.size();
    for (const VolState& volume : volumes) {
        // The whole id range must lie inside the merged tables, because CutVolumeSlice indexes the
        // nodes without checking.
        if (volume.volume_key.empty() || volume.node_count == 0 || volume.first_id < 0 ||
            static_cast<uint64_t>(volume.first_id) + volume.node_count > merged_count) {
            continue;
        }
        const int32_t first = volume.first_id;
        const int32_t end = static_cast<int32_t>(static_cast<uint64_t>(first) + volume.node_count);
        NodeTables slice;
        CutVolumeSlice(merged, first, end, slice);
        const std::vector<VolState> record = {SliceVolumeState(volume, first, end)};

        const ShardPaths paths = MakeShardPaths(root, volume.volume_key);
        // WriteSnapshot is given the base path and the publish step takes this temporary one, so
        // both must agree on the suffix. A leftover is deleted first; there usually being none,
        // the result is ignored.
        const std::wstring temporary = paths.base_a + L".tmp";
        DeleteFileW(temporary.c_str());
        // A failed write is reported by the writer itself.
        if (!WriteSnapshot(paths.base_a, slice, record, built)) continue;
        ShardManifest published;
        if (!PublishShardBase(paths, temporary, built, 0, published, nullptr, volume.volume_key)) {
            // Saved first, because reporting the failure may overwrite the thread's last error.
            const DWORD error = GetLastError();
            FailOperation("filename_publish_volume_shard_failed", error, temporary);
            SetLastError(error);
        }
    }
}

// The old shards are dropped first and the new ones gathered in a local list, so any early return
// leaves nothing attached. One missing or mismatched volume is enough for that.
void Engine::AttachVolumeShards() {
    volume_shards.clear();
    shards_attached = false;
    if (!IsMachineScope() || base.header == nullptr || volumes.empty()) return;
    const std::wstring root = VolumeShardRoot();
    const int32_t base_count = MappedNodeCount(base);
    std::vector<ShardEntry> entries;
    entries.reserve(volumes.size());
    for (const VolState& volume : volumes) {
        if (volume.volume_key.empty() || base.format_version < 8 || volume.root_id < 0) return;
        int32_t first = 0;
        int32_t end = 0;
        // The recorded range is used when it fits the base. Otherwise it is derived from the tree,
        // from the root node to the end of its subtree, cut at the base's node count.
        if (volume.first_id >= 0 && static_cast<uint64_t>(volume.first_id) + volume.node_count <=
                                        static_cast<uint64_t>(base_count)) {
            first = volume.first_id;
            end = static_cast<int32_t>(static_cast<uint64_t>(first) + volume.node_count);
        } else {
            const int32_t subtree_end = SubtreeEnd(volume.root_id);
            if (subtree_end < 0) return;
            first = volume.root_id;
            end = std::min(base_count, subtree_end);
            if (end <= first) return;
        }

        const ShardPaths paths = MakeShardPaths(root, volume.volume_key);
        ShardManifest manifest;
        std::wstring active;
        // A shard from another build may number its nodes differently, so its ids could not be
        // matched to this base.
        if (!LoadActiveShard(paths, manifest, active, nullptr) || manifest.active_built != base_built) return;
        ShardEntry entry;
        if (!MapSnapshot(active, entry.mapped)) return;
        const MappedIndex& mapped = *entry.mapped;
        if (mapped.format_version < kSnapshotVersion || mapped.volume_count != 1 || mapped.volumes == nullptr ||
            mapped.node_count != end - first) {
            return;
        }
        if (NormalizeComparePath(MappedVolumeKey(mapped.volumes[0])) != NormalizeComparePath(volume.volume_key)) {
            return;
        }
        entry.volume_key = volume.volume_key;
        entry.first = first;
        entry.end = end;
        entries.push_back(std::move(entry));
    }
    // Puts the entries in ascending order of their base ids, whatever order the volumes are held
    // in.
    std::sort(entries.begin(), entries.end(),
              [](const ShardEntry& a, const ShardEntry& b) { return a.first < b.first; });
    volume_shards = std::move(entries);
    shards_attached = true;
    MarkIndexChanged();
}

}  // namespace quorl::index

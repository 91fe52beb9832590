// The per-volume rebuild: the nodes of one volume replaced by a fresh scan while the other volumes
// keep theirs, written and published as a new base.

#include <windows.h>

#include <algorithm>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "app/index_clients/index_volumes.h"
#include "index/engine/engine.h"
#include "index/engine/index_directory.h"
#include "index/engine/shard_store.h"

namespace quorl::index {

namespace {

// The working index without the id range [first, end): the kept nodes close up, so a node's new
// id is the count of kept nodes before it.
class RangeRemoval {
public:
    RangeRemoval(int64_t first, int64_t end) : first_(first), end_(end) {}
    bool Removed(int64_t id) const { return id >= first_ && id < end_; }
    int32_t KeptBefore(int64_t position) const {
        if (position <= first_) return static_cast<int32_t>(position);
        if (position <= end_) return static_cast<int32_t>(first_);
        return static_cast<int32_t>(position - (end_ - first_));
    }

private:
    int64_t first_;
    int64_t end_;
};

// The normalised keys of the volumes whose top nodes are hidden from results, as volumes the
// configuration no longer includes are.
std::vector<std::wstring> HiddenVolumeKeys(const Engine& engine) {
    std::vector<std::wstring> keys;
    for (const Engine::VolState& state : engine.volumes) {
        if (std::find(engine.excluded_root_ids.begin(), engine.excluded_root_ids.end(), state.root_id) !=
            engine.excluded_root_ids.end()) {
            keys.push_back(NormalizeComparePath(state.volume_key));
        }
    }
    return keys;
}

// Hides again the top nodes of those volumes, which the install of a new base forgot: until the
// worker's next pass their files would otherwise be found again.
void HideVolumes(Engine& engine, const std::vector<std::wstring>& keys) {
    if (keys.empty()) return;
    for (const Engine::VolState& state : engine.volumes) {
        if (state.root_id < 0) continue;
        const std::wstring key = NormalizeComparePath(state.volume_key);
        if (std::find(keys.begin(), keys.end(), key) != keys.end()) engine.excluded_root_ids.push_back(state.root_id);
    }
    ++engine.change_generation;
}

}  // namespace

bool Engine::RebuildVolume(const VolumeInfo& volume) {
    const uint64_t kept_count = indexed_count.load();
    const uint64_t kept_built = base_built;
    bool published = false;
    // Running out of memory fails this rebuild only, with the live index as it was.
    try {
        return RunRebuildVolume(volume, published);
    } catch (const std::bad_alloc&) {
        std::lock_guard exclusive(index_lock);
        DiscardBuild();
        rebuilding.store(false);
        if (published) {
            // The new base is live and whole; only what follows its install went short.
            ready.store(true);
            return true;
        }
        indexed_count.store(kept_count);
        base_built = kept_built;
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
}

bool Engine::RunRebuildVolume(const VolumeInfo& volume, bool& published) {
    if (!IsMachineScope() || volume.key.empty()) return false;
    const uint64_t kept_count = indexed_count.load();
    const uint64_t kept_built = base_built;

    NodeTables working;
    std::vector<VolState> states;
    std::vector<std::wstring> hidden;
    {
        std::lock_guard exclusive(index_lock);
        if (NodeCount() == 0) return false;
        if (!FlattenTables(working, states)) return false;
        hidden = HiddenVolumeKeys(*this);
    }

    const std::wstring key = NormalizeComparePath(volume.key);
    const auto target = std::find_if(states.begin(), states.end(), [&](const VolState& state) {
        return NormalizeComparePath(state.volume_key) == key;
    });
    if (target == states.end() || target->first_id < 0 || target->node_count == 0 ||
        static_cast<uint64_t>(target->first_id) + target->node_count > static_cast<uint64_t>(working.Count())) {
        return false;
    }
    const RangeRemoval removal(target->first_id,
                               static_cast<int64_t>(target->first_id) + static_cast<int64_t>(target->node_count));

    NodeTables kept;
    kept.nodes.reserve(working.nodes.size());
    kept.details.reserve(working.details.size());
    for (int32_t id = 0; id < working.Count(); ++id) {
        if (removal.Removed(id)) continue;
        NodeRecord record = working.nodes[static_cast<size_t>(id)];
        if (record.parent >= 0)
            record.parent = removal.Removed(record.parent) ? kNoNode : removal.KeptBefore(record.parent);
        if (record.subtree_end != 0) record.subtree_end = static_cast<uint32_t>(removal.KeptBefore(record.subtree_end));
        const uint32_t offset = record.name_offset;
        record.name_offset = static_cast<uint32_t>(kept.names.size());
        if (static_cast<uint64_t>(offset) + record.name_length <= working.names.size()) {
            kept.names.insert(kept.names.end(), working.names.begin() + offset,
                              working.names.begin() + offset + record.name_length);
        } else {
            record.name_length = 0;
        }
        kept.nodes.push_back(record);
        kept.details.push_back(working.details[static_cast<size_t>(id)]);
    }

    std::vector<VolState> kept_states;
    for (const VolState& state : states) {
        if (NormalizeComparePath(state.volume_key) == key) continue;
        if (state.root_id < 0 || removal.Removed(state.root_id)) return false;
        VolState copy = state;
        copy.root_id = removal.KeptBefore(state.root_id);
        copy.first_id = state.first_id >= 0 ? removal.KeptBefore(state.first_id) : kNoNode;
        if (state.first_id >= 0) {
            const int64_t old_end = static_cast<int64_t>(state.first_id) + static_cast<int64_t>(state.node_count);
            copy.node_count = static_cast<uint64_t>(removal.KeptBefore(old_end) - copy.first_id);
        }
        copy.frn_sorted = nullptr;
        copy.frn_sorted_count = 0;
        copy.frn_appended.clear();
        copy.frn_unsorted.clear();
        for (const FrnPair& pair : state.frn_unsorted) {
            if (pair.node < 0 || pair.node >= working.Count() || removal.Removed(pair.node)) continue;
            copy.frn_unsorted.push_back({pair.file_reference, removal.KeptBefore(pair.node)});
        }
        kept_states.push_back(std::move(copy));
    }
    working = NodeTables{};
    states.clear();

    {
        std::lock_guard exclusive(index_lock);
        build_tables = std::move(kept);
        build_volumes = std::move(kept_states);
        rebuilding.store(true);
        indexed_count.store(static_cast<uint64_t>(build_tables.Count()));
    }
    SetStatusText(L"正在重建 " + volume.rootPath + L" 的索引…");

    if (IndexVolumeMft(volume)) {
        // Never the stamp of the base being replaced, even within its second: the delta logs of that
        // base would otherwise be taken for the new one's and replayed onto ids that now name other
        // nodes.
        const uint64_t stamp = std::max(kept_built + 1, volume_access.UnixTimeNow());
        const std::wstring path = CurrentSnapshotPath();
        bool written = false;
        if (path.empty()) {
            SetLastError(ERROR_PATH_NOT_FOUND);
        } else {
            try {
                written = WriteSnapshot(path, build_tables, build_volumes, stamp);
            } catch (const std::bad_alloc&) {
                // The writer's own failures remove the file; this one left it behind half written.
                DeleteFileW((path + L".tmp").c_str());
                throw;
            }
        }
        if (written) {
            std::lock_guard exclusive(index_lock);
            base_built = stamp;
            if (PublishSnapshot(path)) {
                published = true;
                HideVolumes(*this, hidden);
                try {
                    PublishVolumeShards(build_tables, build_volumes, stamp);
                } catch (const std::bad_alloc&) {
                    // Like any failed volume shard: the previous shards stay and are not attached.
                    FailOperation("filename_publish_volume_shard_failed", ERROR_NOT_ENOUGH_MEMORY, path);
                }
                AttachVolumeShards();
                DiscardBuild();
                OpenDeltaLogs();
                rebuilding.store(false);
                ready.store(true);
                SetStatusText(volume.rootPath + L" 的索引已重建完成");
            }
        }
    }
    if (published) {
        PostProgress(true);
        return true;
    }

    const DWORD error = GetLastError();
    {
        std::lock_guard exclusive(index_lock);
        DiscardBuild();
        rebuilding.store(false);
        indexed_count.store(kept_count);
        base_built = kept_built;
    }
    SetLastError(error);
    return false;
}

}  // namespace quorl::index

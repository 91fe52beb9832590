// The volumes a configuration asks the index to hold, the top nodes of those it no longer asks for,
// and the configuration's path exclusions.

#include <string>
#include <vector>

#include "app/index_clients/index_volumes.h"
#include "index/engine/engine.h"
#include "index/host/system_exclusions.h"

namespace quorl::index {

// Keeps a volume only when both flags are set, so one that is enabled but whose information was
// not read is left out, as is one that was read but is not enabled. The kept entries stay in the
// order ListVolumes gave them.
std::vector<VolumeInfo> Engine::ListIndexedVolumes(const IndexConfig& config) const {
    std::vector<VolumeInfo> wanted;
    for (VolumeInfo& volume : volume_access.ListVolumes(config)) {
        if ((volume.flags & kVolumeIndexEnabled) == 0 || (volume.flags & kVolumeInfoRead) == 0) continue;
        // A root needs at least a letter and a colon; IndexVolumeMft refuses anything shorter with
        // ERROR_INVALID_NAME.
        if (volume.rootPath.size() <= 1) continue;
        wanted.push_back(std::move(volume));
    }
    return wanted;
}

// Both sides' keys are normalised before comparing. With roots 0 and 500 held and only the first
// volume wanted, `collected` is {500}. With `add_only` that is merged into the present list
// without duplicates; otherwise it replaces the list, which also brings back a volume that is
// wanted again.
void Engine::UpdateExcludedRoots(const std::vector<VolumeInfo>& wanted, bool add_only) {
    std::vector<std::wstring> wanted_keys;
    wanted_keys.reserve(wanted.size());
    for (const VolumeInfo& volume : wanted) wanted_keys.push_back(NormalizeComparePath(volume.key));
    std::vector<int32_t> collected;
    for (const VolState& volume : volumes) {
        if (volume.root_id < 0) continue;
        const std::wstring key = NormalizeComparePath(volume.volume_key);
        bool found = false;
        for (const std::wstring& wanted_key : wanted_keys) found = found || wanted_key == key;
        if (!found) collected.push_back(volume.root_id);
    }
    bool changed = false;
    if (add_only) {
        for (const int32_t id : collected) {
            bool present = false;
            for (const int32_t existing : excluded_root_ids) present = present || existing == id;
            if (present) continue;
            excluded_root_ids.push_back(id);
            changed = true;
        }
    } else {
        // Compared before the move empties `collected`. The order of the ids counts as a
        // difference too.
        changed = collected != excluded_root_ids;
        excluded_root_ids = std::move(collected);
    }
    if (changed) ++change_generation;
}

void Engine::ApplyExclusions(const IndexConfig& config, const std::function<void()>& action) {
    // The system folders come from the registry and the shell: read before queries are held up.
    std::vector<std::wstring> paths = config.excluded_paths;
    for (std::wstring& path : SystemExclusionPaths(config)) paths.push_back(std::move(path));
    std::lock_guard exclusive(index_lock);
    excluded_paths = std::move(paths);
    exclude_node_modules = config.ExcludesNodeModules();
    MarkIndexChanged();
    // Runs with the lock still held, so whatever it changes appears together with the new
    // exclusions.
    if (action) action();
}

}  // namespace quorl::index

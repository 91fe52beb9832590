// Which volumes the configuration asks the index to hold, the top nodes of those it no longer asks
// for, and the configuration's path exclusions.

#include <algorithm>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "app/index_clients/index_volumes.h"
#include "index/engine/engine.h"
#include "index/host/index_config.h"

namespace quorl::index {

std::vector<VolumeInfo> Engine::ListIndexedVolumes(const IndexConfig& config) const {
    std::vector<VolumeInfo> wanted;
    for (VolumeInfo& volume : volume_access.ListVolumes(config)) {
        if ((volume.flags & kVolumeIndexEnabled) == 0 || (volume.flags & kVolumeInfoRead) == 0) continue;
        if (volume.rootPath.size() <= 1) continue;
        wanted.push_back(std::move(volume));
    }
    return wanted;
}

void Engine::UpdateExcludedRoots(const std::vector<VolumeInfo>& wanted, bool add_only) {
    std::vector<std::wstring> wanted_keys;
    wanted_keys.reserve(wanted.size());
    for (const VolumeInfo& volume : wanted) wanted_keys.push_back(NormalizeComparePath(volume.key));
    std::vector<int32_t> unwanted;
    for (const VolState& volume : volumes) {
        if (volume.root_id < 0) continue;
        const std::wstring key = NormalizeComparePath(volume.volume_key);
        if (std::find(wanted_keys.begin(), wanted_keys.end(), key) == wanted_keys.end()) {
            unwanted.push_back(volume.root_id);
        }
    }
    bool changed = false;
    if (add_only) {
        for (const int32_t id : unwanted) {
            if (std::find(excluded_root_ids.begin(), excluded_root_ids.end(), id) != excluded_root_ids.end()) continue;
            excluded_root_ids.push_back(id);
            changed = true;
        }
    } else {
        changed = unwanted != excluded_root_ids;
        excluded_root_ids = std::move(unwanted);
    }
    // Queries keep their last matches while the generation stands; they must now drop these.
    if (changed) change_generation += 1;
}

void Engine::ApplyExclusions(const IndexConfig& config, const std::function<void()>& action) {
    std::lock_guard exclusive(index_lock);
    excluded_paths = config.excluded_paths;
    for (std::wstring& path : SystemExclusionPaths(config)) excluded_paths.push_back(std::move(path));
    exclude_node_modules = config.ExcludesNodeModules();
    MarkIndexChanged();
    if (action) action();
}

}  // namespace quorl::index

// A configuration change that the host passes on: the volumes no longer wanted leave the results at
// once, and the worker rebuilds the index at its next pass.

#include <windows.h>

#include <mutex>
#include <string>
#include <vector>

#include "index/engine/engine.h"
#include "index/engine/index_directory.h"

namespace quorl::index {

void Engine::OnConfigChanged() {
    IndexConfig config;
    if (IsMachineScope()) {
        std::wstring error;
        if (!volume_access.LoadConfiguration(config, &error)) {
            SetStatusText(std::move(error));
            PostProgress(true);
            return;
        }
    }
    const std::vector<VolumeInfo> wanted = ListIndexedVolumes(config);
    {
        std::lock_guard exclusive(index_lock);
        // Only added: a volume that is wanted again comes back with the rebuild, not before.
        UpdateExcludedRoots(wanted, true);
    }
    rebuild_requested.store(true);
    if (wake_event) SetEvent(wake_event.Get());
    SetStatusText(L"索引配置已更改，准备重建…");
    PostProgress(true);
}

}  // namespace quorl::index

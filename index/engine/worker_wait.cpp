// The worker's wait between passes: its wake event and the directory watches' events, or the
// longest quiet it allows.

#include <windows.h>

#include <memory>
#include <span>
#include <vector>

#include "index/engine/directory_watch.h"
#include "index/engine/engine.h"
#include "index/host/stage_timing.h"

namespace quorl::index {

std::vector<HANDLE> Engine::WorkerWaitHandles() const {
    std::vector<HANDLE> handles;
    if (wake_event) handles.push_back(wake_event.Get());
    // One wait holds no more handles; the watches left out are served at every pass all the same,
    // at most a wait's length late.
    for (const std::unique_ptr<DirectoryWatch>& watch : dir_watches) {
        if (handles.size() == MAXIMUM_WAIT_OBJECTS) break;
        if (watch->event) handles.push_back(watch->event.Get());
    }
    return handles;
}

DWORD Engine::WaitForWork() {
    const std::vector<HANDLE> handles = WorkerWaitHandles();
    const StageClock start = BeginStageTiming();
    DWORD result = volume_access.WaitForAny(handles, kWorkerWaitMs);
    const DWORD error = result == WAIT_FAILED ? GetLastError() : 0;
    if (result == WAIT_FAILED && handles.size() > 1 && handles.front() == wake_event.Get()) {
        // A watch's event gone bad fails every wait that holds it, which would run the passes back
        // to back; wait on the wake event alone for as long, and the watches are served by the pass.
        result = volume_access.WaitForAny(std::span<const HANDLE>(handles.data(), 1), kWorkerWaitMs);
    }
    const bool timed_out = result == WAIT_TIMEOUT;
    const bool woken = result >= WAIT_OBJECT_0 && result < WAIT_OBJECT_0 + handles.size();
    EndStageTiming(stage_metrics, StageId::Wait, start, woken ? 1 : 0, error, timed_out ? "maintenance" : "event", 0);
    return result;
}

}  // namespace quorl::index

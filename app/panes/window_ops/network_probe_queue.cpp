/*
 * Keeps reachability probes for network folders in a queue that all windows share, and lets one
 * run at a time. A folder enters through queueing or prefetching, waits, and moves to the
 * in-flight slot once its probe has really started. That slot must be emptied before another can
 * start: by the handler of the result, or by the handover when the window that was to be told is
 * gone. The functions ending in With do the work, and the others pass them the real probe starter.
 */
#include "app/panes/window_ops/network_probe_queue.h"

#include <algorithm>
#include <utility>

#include "app/window/app_messages.h"
#include "app/window/app_state.h"
#include "app/window/message_host.h"
#include "app/panes/network_access.h"
#include "fs/drive_type.h"
#include "fs/net_snapshot_cache.h"
#include "fs/network_path_probe.h"
#include "fs/path_forms.h"

namespace quorl {

namespace {

// Zero is skipped on both sides: a table that starts at 0 gives 1 first, and after the largest
// 64-bit value the counter wraps to 0 and is set to 1 again.
uint64_t TakeProbeId(NetworkProbeTable& probes) {
    if (probes.nextId == 0) probes.nextId = 1;
    const uint64_t id = probes.nextId++;
    if (probes.nextId == 0) probes.nextId = 1;
    return id;
}

}  // namespace

void RunNextNetworkPathProbe(AppState& state) {
    RunNextNetworkPathProbeWith(state, [](HWND window, UINT message, std::wstring path, uint64_t id) {
        return fs::StartNetworkPathProbe(window, message, std::move(path), id);
    });
}

void RunNextNetworkPathProbeWith(AppState& state, const NetworkProbeStarter& start) {
    // The timer is of no use in either case: a running probe continues the queue through its
    // result, and an empty queue has nothing to retry.
    if (!state.networkProbeInFlight.empty() || state.networkProbeQueue.empty()) {
        if (state.hwnd != nullptr) KillTimer(state.hwnd, kNetworkProbeRetryTimerId);
        return;
    }
    const std::wstring path = state.networkProbeQueue.front();
    const uint64_t id = TakeProbeId(state.networkProbes);
    // Each attempt takes a new id. If id 4 could not start, the retry writes 5 over it, so the
    // table holds the latest attempt for the path.
    state.networkProbes.pending[path] = id;
    // Results are process-wide news (every window shows the folder's state), so they go to the
    // host window, which hands them to the front window.
    const HWND target = MessageHostWindow(state);
    AnnounceNetworkAccess(NetworkAccess::Probe, path);
    if (!start(target, AppMessage::NetworkPathProbeResult, path, id)) {
        // All probe places are taken; the path keeps its turn at the head of the queue.
        if (state.hwnd != nullptr) SetTimer(state.hwnd, kNetworkProbeRetryTimerId, kNetworkProbeRetryMs, nullptr);
        return;
    }
    if (state.hwnd != nullptr) KillTimer(state.hwnd, kNetworkProbeRetryTimerId);
    // The slot is filled only after a successful start. Filled earlier, a refused start would
    // leave it taken with no result to free it, and the queue would stand still.
    state.networkProbeInFlight = path;
    state.networkProbes.inFlightWindow = target;
    state.networkProbeQueue.pop_front();
}

void QueueNetworkPathProbe(AppState& state, const std::wstring& path) {
    QueueNetworkPathProbeWith(state, path, [](HWND window, UINT message, std::wstring probed, uint64_t id) {
        return fs::StartNetworkPathProbe(window, message, std::move(probed), id);
    });
}

void QueueNetworkPathProbeWith(AppState& state, const std::wstring& path, const NetworkProbeStarter& start) {
    if (state.hwnd == nullptr) return;
    const std::wstring folder = fs::ToExtendedPath(path);
    if (folder.empty() || !fs::IsRemotePath(folder)) return;
    std::deque<std::wstring>& queue = state.networkProbeQueue;
    // Both comparisons are exact, so they rely on the folder already being in its extended form.
    if (state.networkProbeInFlight != folder && std::find(queue.begin(), queue.end(), folder) == queue.end()) {
        queue.push_back(folder);
    }
    RunNextNetworkPathProbeWith(state, start);
}

void PrefetchNetworkFolder(AppState& state, const std::wstring& path) {
    PrefetchNetworkFolderWith(state, path, [](HWND window, UINT message, std::wstring probed, uint64_t id) {
        return fs::StartNetworkPathProbe(window, message, std::move(probed), id);
    });
}

void PrefetchNetworkFolderWith(AppState& state, const std::wstring& path, const NetworkProbeStarter& start) {
    const std::wstring folder = fs::ToExtendedPath(path);
    if (folder.empty() || fs::IsVirtualPath(folder) || !fs::IsRemotePath(folder)) return;
    // Without a window handle this queues nothing, yet the snapshot and the listing request below
    // still go ahead.
    QueueNetworkPathProbeWith(state, folder, start);
    // A cached listing, fresh or stale, is newer than any snapshot on disk.
    if (!state.listingCache.Peek(folder)) {
        app::ListingSnapshot snapshot = fs::NetSnapshotCache::Read(folder);
        if (snapshot) state.listingCache.PutStamped(folder, 0, std::move(snapshot), {});
    }
    AnnounceNetworkAccess(NetworkAccess::Listing, folder);
    // Requested even when the cache holds a listing, since that one may be stale.
    state.workerPool.Submit(folder, 0, 0, 0);
}

void HandNetworkProbesOver(AppState& successor, HWND destroyed_window) {
    HandNetworkProbesOverWith(successor, destroyed_window, [](HWND window, UINT message, std::wstring path, uint64_t id) {
        return fs::StartNetworkPathProbe(window, message, std::move(path), id);
    });
}

void HandNetworkProbesOverWith(AppState& successor, HWND destroyed_window, const NetworkProbeStarter& start) {
    NetworkProbeTable& probes = successor.networkProbes;
    // The null test matters because a probe started without a window to notify also has null
    // recorded here, and two nulls would count as a match.
    if (!successor.networkProbeInFlight.empty() && destroyed_window != nullptr &&
        probes.inFlightWindow == destroyed_window) {
        std::wstring path = std::move(successor.networkProbeInFlight);
        // A moved-from string need not be empty, and an empty string is what marks the slot as
        // free.
        successor.networkProbeInFlight.clear();
        probes.inFlightWindow = nullptr;
        // A late answer would be posted to the dead window and dropped; the folder is probed anew.
        probes.pending.erase(path);
        auto& queue = successor.networkProbeQueue;
        // With A in flight and B, C waiting, the queue becomes A, B, C, and the run below starts A
        // again under a new id.
        if (std::find(queue.begin(), queue.end(), path) == queue.end()) queue.push_front(std::move(path));
    }
    // Runs even when nothing was taken back; if a probe for a living window is still in flight,
    // the call ends at its first test.
    RunNextNetworkPathProbeWith(successor, start);
}

}  // namespace quorl

#include "app/panes/window_ops/restored_panes.h"

#include <cstdint>
#include <vector>

#include "app/window/app_state.h"
#include "app/panes/window_ops/pane_navigation.h"
#include "app/window/main_timer.h"
#include "fs/drive_type.h"
#include "fs/net_snapshot_cache.h"
#include "fs/network_path_probe.h"
#include "fs/path_forms.h"

namespace quorl {

namespace {

bool HoldsPaneSerial(const AppState& window, uint64_t serial) {
    for (const app::Pane* held : window.tabs.Panes()) {
        if (held->serial == serial) return true;
    }
    return false;
}

// A pane that closed while it waited leaves its entry behind; it names no pane any more, and is
// dropped so that the set does not grow over a long run.
void ForgetClosedPanes(AppState& state) {
    auto& waiting = state.shared.networkPanesWaiting;
    std::erase_if(waiting, [&state](uint64_t serial) {
        if (HoldsPaneSerial(state, serial)) return false;
        for (const auto& [handle, window] : state.shared.windows.Entries()) {
            if (window != nullptr && HoldsPaneSerial(*window, serial)) return false;
        }
        return true;
    });
}

}  // namespace

void LoadRestoredPaneLocation(AppState& state, app::Pane& pane, const std::wstring& location) {
    state.shared.networkPanesWaiting.erase(pane.serial);
    const std::wstring folder = fs::ToExtendedPath(location);
    if (folder.empty() || fs::IsVirtualPath(folder) || !fs::IsRemotePath(folder)) {
        LoadTabLocation(state, pane, location, 1);
        pane.sign_in_allowed = false;
        return;
    }
    PointPaneAtLocation(state, pane, folder);
    // The snapshot is a file of the local data folder; reading it reaches no server.
    uint64_t snapshot_time = 0;
    app::ListingSnapshot snapshot = fs::NetSnapshotCache::Read(folder, &snapshot_time);
    pane.loading = !snapshot;
    if (snapshot) ShowSnapshotBanner(pane, snapshot_time);
    pane.SetListing(std::move(snapshot));
    state.shared.networkPanesWaiting.insert(pane.serial);
}

bool IsWaitingNetworkPane(const AppState& state, const app::Pane& pane) {
    return state.shared.networkPanesWaiting.count(pane.serial) != 0;
}

void StartShownNetworkPanes(AppState& state, HWND window) {
    StartShownNetworkPanesWith(state, window, [](HWND target, UINT message, std::wstring path, uint64_t id) {
        return fs::StartNetworkPathProbe(target, message, std::move(path), id);
    });
}

void StartShownNetworkPanesWith(AppState& state, HWND window, const NetworkProbeStarter& start) {
    auto& waiting = state.shared.networkPanesWaiting;
    if (waiting.empty()) return;
    ForgetClosedPanes(state);
    if (!IsVisibleAndNotMinimized(window)) return;
    const app::LayoutTab* tab = state.tabs.ActiveTab();
    if (tab == nullptr) return;
    std::vector<app::Pane*> shown;
    for (const std::unique_ptr<app::Pane>& pane : tab->panes) {
        if (pane && waiting.erase(pane->serial) != 0) shown.push_back(pane.get());
    }
    for (app::Pane* pane : shown) {
        const std::wstring folder = pane->path;
        QueueNetworkPathProbeWith(state, folder, start);
        LoadTabLocation(state, *pane, folder, 1);
        // The session put the pane there, not the user: a share that wants a sign-in says so in
        // the pane, and the prompt waits for the user's own navigation or reload.
        pane->sign_in_allowed = false;
    }
    if (!shown.empty()) InvalidateRect(window, nullptr, FALSE);
}

}  // namespace quorl

#pragma once

// Panes restored from a saved session or a closed window. A restored pane on a network folder
// (a share or a mapped network drive) is neither probed nor listed when it is restored: a saved
// file must not make the program reach, and sign in to, every server it names while it starts,
// and a server that does not answer must not hold up the windows. Such a pane shows the folder's
// network snapshot, when one is kept, under the banner that says so, and waits until its layout
// tab is on screen in a shown window; then it is probed and listed like any folder that is opened.
// UI thread only.

#include <windows.h>

#include <string>

#include "app/panes/window_ops/network_probe_queue.h"
#include "app/panes/window_tabs.h"

namespace quorl {

class AppState;

// Loads a restored location into a pane. A network folder waits as described above; every other
// location starts loading at once as a restored location (LoadTabLocation, mode 1).
void LoadRestoredPaneLocation(AppState& state, app::Pane& pane, const std::wstring& location);

// Whether the pane is a restored network pane that has not been probed or listed yet.
bool IsWaitingNetworkPane(const AppState& state, const app::Pane& pane);

// From the main timer's tick: when the window is visible and not minimized, every waiting pane of
// its active layout tab has its folder queued for a reachability probe and starts loading. Waiting
// entries of panes that no registered window holds any more are forgotten.
void StartShownNetworkPanes(AppState& state, HWND window);
void StartShownNetworkPanesWith(AppState& state, HWND window, const NetworkProbeStarter& start);

}  // namespace quorl

#pragma once

// The queue of network folders waiting for a reachability probe. Probes run one path at a time;
// at most eight probe threads exist in the process, so a probe that cannot start yet is retried
// after a second on timer 0x554E of the main window.
//
// The queue, the path in flight and the probe table (`networkProbes`) live in the shared record
// and are reached through any window's state. The handler of the probe result frees the slot in
// flight (clears `networkProbeInFlight`) when the result answers the current probe and then runs
// RunNextNetworkPathProbe again; a window that is destroyed hands the queue over to another one.

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>

namespace quorl {

class AppState;

inline constexpr UINT_PTR kNetworkProbeRetryTimerId = 0x554E;
inline constexpr UINT kNetworkProbeRetryMs = 1000;

// Starts one probe: (window to notify, message, path, probe id); false when it could not start.
using NetworkProbeStarter = std::function<bool(HWND window, UINT message, std::wstring path, uint64_t id)>;

// When no probe is in flight and paths wait, gives the first a new probe id (ids start at 1 and
// never are 0), records it in the probe table and starts its probe, which reports to the host
// window (or to this window when there is none) with AppMessage::NetworkPathProbeResult. A probe
// that starts leaves the queue and becomes the one in flight, and the retry timer is killed. A
// probe that cannot start stays first in the queue and the retry timer is set to 1000 ms. With
// nothing to do the retry timer is killed.
void RunNextNetworkPathProbe(AppState& state);
// The same with the probe start supplied by the caller.
void RunNextNetworkPathProbeWith(AppState& state, const NetworkProbeStarter& start);

// Puts a network folder (a share or a mapped network drive, taken in its extended-length form) at
// the end of the queue unless it is the folder in flight or waits already, and runs the queue.
// Nothing for any other path, or while the window has no handle.
void QueueNetworkPathProbe(AppState& state, const std::wstring& path);
void QueueNetworkPathProbeWith(AppState& state, const std::wstring& path, const NetworkProbeStarter& start);

// Readies a network folder (a share or a mapped network drive) before a pane opens it: its
// reachability probe is queued; when the shared listing cache holds no listing of it, the folder's
// network snapshot (a local file) is put there; and a listing in name order is requested, so that
// the cache is fresh by the time a pane asks. Nothing for any other path.
void PrefetchNetworkFolder(AppState& state, const std::wstring& path);
void PrefetchNetworkFolderWith(AppState& state, const std::wstring& path, const NetworkProbeStarter& start);

// A main window was destroyed while others remain; `successor` is the state of one of them. A probe
// in flight that reports to the destroyed window can never be answered, so it is forgotten and its
// folder goes back to the head of the queue; the retry timer died with the window, so the queue
// goes on through the successor at once.
void HandNetworkProbesOver(AppState& successor, HWND destroyed_window);
void HandNetworkProbesOverWith(AppState& successor, HWND destroyed_window, const NetworkProbeStarter& start);

}  // namespace quorl

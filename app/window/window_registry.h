#pragma once

// The registry of the process's main windows, most recently activated first: "the first
// registered window" is the window the user worked in last. The host window forwards to it, the
// session is collected from it and process-wide notifications are applied through it. UI thread
// only; no lock.

#include <windows.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace quorl {

class AppState;
struct BitLockerUnlockResult;
struct ShareConnectResult;

class WindowRegistry {
public:
    using Entry = std::pair<HWND, AppState*>;

    // Puts the window first, replacing an older entry of the same handle (WM_CREATE).
    void Register(HWND window, AppState* state);
    // Moves the window's entry to the front; the others keep their order (WM_ACTIVATE).
    void MoveToFront(HWND window);
    // Removes the first entry with this handle; true when one was removed (WM_DESTROY).
    bool Unregister(HWND window);

    AppState* Front() const;
    AppState* FirstOther(HWND window) const;
    bool IsOnly(HWND window) const;
    std::vector<HWND> HandlesBackToFront() const;
    bool HasSeveral() const { return entries_.size() >= 2; }
    AppState* Find(HWND window) const;

    const std::vector<Entry>& Entries() const { return entries_; }

private:
    std::vector<Entry> entries_;
};

// The registry of the process: that of the first shared state built and not yet destroyed (a
// self-test's private shared state built meanwhile does not replace it). The functions below act
// on it and behave as for an empty registry when there is none.
void AttachProcessWindowRegistry(WindowRegistry& registry);
void DetachProcessWindowRegistry(WindowRegistry& registry);

void RegisterWindow(HWND window, AppState* state);
void MoveWindowToFront(HWND window);
bool UnregisterWindow(HWND window);
AppState* FrontWindow();
AppState* FirstOtherWindow(HWND window);
bool IsOnlyRegisteredWindow(HWND window);
std::vector<HWND> RegisteredHandlesBackToFront();
// True when the window's registry holds at least two windows: the windows then show who they are.
bool HasSeveralWindows(const AppState& state);
AppState* FindRegisteredWindow(HWND window);

// The broadcast rule: when `state` has a window and is the registered state of that window, runs
// `operation` for the state of every registered window, front to back; otherwise for `state`
// alone. States not registered (a window being created or destroyed) only ever change themselves.
void ForEachWindow(AppState& state, const std::function<void(AppState&)>& operation);

// Under the broadcast rule, invalidates every window whose state is not `excluded`.
void InvalidateOtherWindows(AppState& state, const AppState* excluded);

// Handler of AppMessage::DriveUnlockDone: under the broadcast rule, every window reloads its
// panes on the unlocked drive.
void ApplyDriveUnlock(AppState& state, const BitLockerUnlockResult& result);

// Handler of AppMessage::ShareConnectDone: under the broadcast rule, every window reloads its panes
// on the share once it answers.
void ApplyShareProbe(AppState& state, const ShareConnectResult& result);

// Under the broadcast rule, marks the panes that show exactly `path` offline or online again and
// repaints each window. The handler of AppMessage::NetworkPathProbeResult passes offline = (probe
// state is unreachable).
void BroadcastNetworkPathState(AppState& state, const std::wstring& path, bool offline);

// For the panes of this window alone whose location equals `path` exactly (same UTF-16 units, so
// neither a subfolder nor another letter case): offline false clears the offline flag, and the
// title and status texts when the title is still the "Offline" text; offline true, for a pane that
// holds a listing (the folder's last snapshot), sets the flag, the "Offline" title and the
// read-only status text.
void MarkPanesOffline(AppState& window, const std::wstring& path, bool offline);

// True when a pane of the window shows a search, a saved search or a settings page.
bool ShowsSearchOrSettingsTab(const AppState& window);

// Re-runs the pure name searches of the window's search panes, which depend on the index host;
// the focused row's path is kept so that it is focused again. Searches with content terms are
// left alone.
void RefreshSearchTabs(AppState& window);

}  // namespace quorl

#pragma once

// The registry of the process's main windows, most recently activated first: "the first
// registered window" is the window the user worked in last. The host window forwards to it, the
// session is collected from it and process-wide notifications are applied through it. UI thread
// only; no lock.

#include <windows.h>

#include <functional>
#include <utility>
#include <vector>

namespace quorl {

class AppState;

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
bool HasSeveralWindows();
AppState* FindRegisteredWindow(HWND window);

// The broadcast rule: when `state` has a window and is the registered state of that window, runs
// `operation` for the state of every registered window, front to back; otherwise for `state`
// alone. States not registered (a window being created or destroyed) only ever change themselves.
void ForEachWindow(AppState& state, const std::function<void(AppState&)>& operation);

// Under the broadcast rule, invalidates every window whose state is not `excluded`.
void InvalidateOtherWindows(AppState& state, const AppState* excluded);

}  // namespace quorl

#pragma once

// The process's watcher of the registry keys that shell verbs and menu handlers are registered
// under: one thread that waits for a change anywhere below the keys and reports it, so that the
// menus stop trusting what they learned from the registry before.

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace quorl::app {

struct RegistryWatchKey {
    HKEY root = nullptr;
    std::wstring path;
};

// Opens the keys and starts the watcher thread, which calls `onChange` on its own thread after
// every change of a value or subkey anywhere below any of them; returns once the thread watches
// (waiting at most 2000 ms for it). Keys that cannot be opened are
// left out. False when a watcher already runs, when no key could be opened or the thread could
// not start; nothing runs then that this call started.
bool StartRegistryWatch(const std::vector<RegistryWatchKey>& keys, std::function<void()> onChange);

// Signals the watcher to stop, waits at most 2000 ms for its thread and closes the keys and
// handles. Does nothing when no watcher runs. A thread that does not end in time is left to end on
// its own; it calls no callback after its stop event.
void StopRegistryWatch();

}  // namespace quorl::app

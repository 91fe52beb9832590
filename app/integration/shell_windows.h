#pragma once

// The program's windows registered as shell windows, and the takeover of File Explorer windows.
// Both are created when started and run a thread of their own.

#include <windows.h>

#include <atomic>

#include "common/unique_handle.h"

namespace quorl::app {

// How long stopping waits for the thread; a thread stuck in a shell call is then left behind
// rather than holding up the exit.
inline constexpr DWORD kShellThreadStopWaitMs = 2000;

class ShellWindowRegistry {
public:
    ShellWindowRegistry() = default;
    ~ShellWindowRegistry();
    ShellWindowRegistry(const ShellWindowRegistry&) = delete;
    ShellWindowRegistry& operator=(const ShellWindowRegistry&) = delete;

    std::atomic<bool> stop{false};
    common::UniqueKernelHandle wakeEvent;
    common::UniqueKernelHandle thread;
};

class ExplorerWindowTakeover {
public:
    ExplorerWindowTakeover() = default;
    ~ExplorerWindowTakeover() { Stop(); }
    ExplorerWindowTakeover(const ExplorerWindowTakeover&) = delete;
    ExplorerWindowTakeover& operator=(const ExplorerWindowTakeover&) = delete;

    // Stops the watcher, waiting at most kShellThreadStopWaitMs, and drops the takeover requests
    // still queued for the target window. Safe when idle.
    void Stop();

    std::atomic<bool> stop{false};
    common::UniqueKernelHandle wakeEvent;
    common::UniqueKernelHandle thread;
    HWND targetWindow = nullptr;
};

}  // namespace quorl::app

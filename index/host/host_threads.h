#pragma once

// What the host run loop starts, stops and calls but does not itself carry: the engine, the search
// worker, the pipe listener and the status broadcast. The loop runs the two thread bodies on
// threads of its own and joins them at shutdown; a test hands it bodies of its own to see the
// loop's order of start-up and shutdown without a pipe or an index.

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>

namespace quorl::index {

// One synthetic entry of the test host's stress data: full path, name, folder or file, size and
// last-write time as a FILETIME count.
using AddIndexEntry = std::function<void(const std::wstring& path, const std::wstring& name, bool directory,
                                         uint64_t size, uint64_t time)>;

struct HostThreads {
    // Starts the engine, which from then on posts `message` to `window` whenever its status or its
    // contents change; a non-empty `scan_root` is the one folder it indexes. 0, or the Windows
    // error code of why it could not start.
    std::function<DWORD(HWND window, UINT message, const std::wstring& scan_root)> startEngine;
    // The test host without a tree fills the engine with its stress data instead of starting it.
    AddIndexEntry addEntry;
    // Asks the engine to stop without waiting for it, then stops it and waits.
    std::function<void()> requestEngineStop;
    std::function<void()> stopEngine;

    // The search worker's body: serves queued queries until the host's run flag is clear.
    std::function<void()> searchWorker;
    // Wakes the search worker so that it sees the run flag.
    std::function<void()> wakeSearchWorker;
    // The pipe listener's body: accepts clients until the stop event is set. It keeps each client's
    // reader thread in the host state's list, which the shutdown joins after the listener.
    std::function<void()> listener;

    // Sends every client the host's status and runs their live queries again.
    std::function<void()> broadcast;

    // The tick count the window's timing rules read; GetTickCount64 when empty.
    std::function<uint64_t()> tick;
};

// The program's real engine, search worker, listener and broadcast. The engine is the process's
// one engine, in the host state before the host starts, also for a test host that never starts it.
HostThreads RealHostThreads();

}  // namespace quorl::index

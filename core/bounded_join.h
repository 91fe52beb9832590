#pragma once

// Waiting for a worker when a window closes or the program ends, for no longer than a bound. A
// worker can sit in a call that only the network or a slow device ends (a shell query on a share,
// a directory read on a stalled drive); closing must not wait for it. A worker still running when
// its bound passes is left running, with its thread object still joinable, and the runtime log
// says which one it was. Its owner is not freed under it while the program runs on; the program's
// exit ends such a process at once (ExitProcess ends every thread) instead of destroying the
// state those workers still use.

#include <windows.h>

#include <cstdint>
#include <thread>

#include "common/unique_handle.h"

namespace quorl::diag {

// A worker that may be inside a shell or file-system call on a share or a slow drive.
inline constexpr DWORD kWorkerCloseBoundMs = 3000;
// A worker that writes the user's data: given longer, since what it writes would be lost.
inline constexpr DWORD kSaveCloseBoundMs = 8000;

// Waits up to `milliseconds` for the thread to end and joins it then. True when it ended, and when
// there was no thread. False when the bound passed: the thread stays joinable, the event `left`
// is recorded with the time waited ("waited_ms") at failure severity, and ThreadsLeftRunning()
// becomes true.
bool JoinWithin(std::thread& thread, DWORD milliseconds, const char* left);
// The same for a thread of common::StartWorkerThread, whose handle is closed once it ended. The
// handle is kept when the bound passes, so that a later wait can still find the thread.
bool JoinWithin(common::UniqueKernelHandle& thread, DWORD milliseconds, const char* left);

// Whether the thread has ended, without waiting; true for no thread. A thread a bounded wait left
// running is asked this before its owner starts another in its place.
bool ThreadEnded(std::thread& thread);

// How many waits of this process left their thread running.
uint64_t ThreadsLeftRunning();

}  // namespace quorl::diag

#pragma once

// The index host: a host for the user of this session, or a test host under a test's id. It makes
// sure that only one host of its name runs, creates its message-only window, starts the engine (or,
// for a test host without a tree, fills it with the stress data), the search worker and the pipe
// listener, runs its message loop until it is told to stop, and then stops everything in a fixed
// order: the clients are dropped first, so that no thread is left waiting on a pipe, then the
// listener, every reader (each with its writer) and the search worker are joined, and the engine
// is stopped last.

#include <string>

#include "index/host/host_state.h"
#include "index/host/host_threads.h"

namespace quorl::index {

// The exit code: 0 when the host ran and stopped, and also when another host of the same mutex
// name already runs; 1 when the mutex or the window cannot be created; the Windows error code of
// an engine or a thread that cannot start (the host never runs without them). The service runs
// only from its own entry, so service = true is refused with ERROR_NOT_SUPPORTED.
unsigned RunHost(bool service, bool test, std::wstring pipe_name, std::wstring mutex_name, std::wstring scan_folder,
                 const HostThreads& threads);

// The host thread's message loop: waits on the stop event and the thread's input, dispatching
// messages while the run flag is set; returns once the stop event is set, the wait fails or
// WM_QUIT arrives (which clears the run flag).
void RunHostMessageLoop(HostState& state);

}  // namespace quorl::index

#include "fs/bounded_enumeration.h"

#include <system_error>

#include "common/worker_thread.h"
#include "core/bounded_join.h"

namespace quorl::fs {

namespace {

std::atomic<int> g_network_threads{0};
std::atomic<int> g_local_threads{0};

}  // namespace

std::atomic<int>& EnumerationThreadCounter(bool network) { return network ? g_network_threads : g_local_threads; }

int EnumerationThreadsInFlight(bool network) { return EnumerationThreadCounter(network).load(); }

namespace internal {

common::UniqueKernelHandle StartEnumerationThread(std::function<void()> body) {
    common::UniqueKernelHandle thread = common::StartWorkerThread(std::move(body));
    if (!thread) throw std::system_error(static_cast<int>(GetLastError()), std::system_category(), "CreateThread");
    return thread;
}

void AbandonEnumerationThread(common::UniqueKernelHandle thread) {
    // A query stuck in the redirector returns early when its synchronous I/O is cancelled; when
    // there is none pending this does nothing, and the thread sees the cancel flag instead.
    if (thread) CancelSynchronousIo(thread.Get());
}

void JoinEnumerationThread(common::UniqueKernelHandle& thread) {
    // The thread has published its outcome and only returns now; should it still not have ended
    // within the bound, it owns its share of the state and its own copies, so letting its handle
    // go is safe.
    if (!diag::JoinWithin(thread, kEnumerationEndBoundMs, "enumeration_thread_end_left_running")) thread.Reset();
}

}  // namespace internal

}  // namespace quorl::fs

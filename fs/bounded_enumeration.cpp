#include "fs/bounded_enumeration.h"

#include <system_error>

#include "common/worker_thread.h"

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

void JoinEnumerationThread(const common::UniqueKernelHandle& thread) {
    if (thread) WaitForSingleObject(thread.Get(), INFINITE);
}

}  // namespace internal

}  // namespace quorl::fs

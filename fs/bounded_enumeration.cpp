#include "fs/bounded_enumeration.h"

#include <system_error>

namespace quorl::fs {

namespace {

std::atomic<int> g_network_threads{0};
std::atomic<int> g_local_threads{0};

DWORD WINAPI EnumerationThreadMain(void* parameter) {
    std::unique_ptr<std::function<void()>> body(static_cast<std::function<void()>*>(parameter));
    (*body)();
    return 0;
}

}  // namespace

std::atomic<int>& EnumerationThreadCounter(bool network) { return network ? g_network_threads : g_local_threads; }

int EnumerationThreadsInFlight(bool network) { return EnumerationThreadCounter(network).load(); }

namespace internal {

common::UniqueKernelHandle StartEnumerationThread(std::function<void()> body) {
    auto owned = std::make_unique<std::function<void()>>(std::move(body));
    common::UniqueKernelHandle thread(CreateThread(nullptr, 0, &EnumerationThreadMain, owned.get(), 0, nullptr));
    if (!thread) throw std::system_error(static_cast<int>(GetLastError()), std::system_category(), "CreateThread");
    // The thread owns the body from here on.
    owned.release();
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

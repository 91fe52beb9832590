#include "core/bounded_join.h"

#include <pthread.h>

#include <atomic>

#include "core/runtime_log.h"

namespace quorl::diag {

namespace {

std::atomic<uint64_t> threadsLeft{0};

// True when the thread behind the handle ended within the bound; otherwise the worker is logged as
// left running.
bool AwaitThreadEnd(HANDLE thread, DWORD milliseconds, const char* left) {
    const ULONGLONG started = GetTickCount64();
    const DWORD waited = WaitForSingleObject(thread, milliseconds);
    if (waited == WAIT_OBJECT_0) return true;
    threadsLeft.fetch_add(1);
    const uint64_t elapsed = GetTickCount64() - started;
    RecordEvent(left, {{"waited_ms", elapsed}, {"wait_result", waited}}, kSeverityFailure);
    return false;
}

// winpthreads keeps the Win32 handle of every thread it made; joining the thread closes it.
HANDLE HandleOfThread(std::thread& thread) { return static_cast<HANDLE>(pthread_gethandle(thread.native_handle())); }

}  // namespace

bool JoinWithin(std::thread& thread, DWORD milliseconds, const char* left) {
    if (!thread.joinable()) return true;
    const HANDLE handle = HandleOfThread(thread);
    if (handle != nullptr && !AwaitThreadEnd(handle, milliseconds, left)) return false;
    thread.join();
    return true;
}

bool JoinWithin(common::UniqueKernelHandle& thread, DWORD milliseconds, const char* left) {
    if (!thread) return true;
    if (!AwaitThreadEnd(thread.Get(), milliseconds, left)) return false;
    thread.Reset();
    return true;
}

bool ThreadEnded(std::thread& thread) {
    if (!thread.joinable()) return true;
    const HANDLE handle = HandleOfThread(thread);
    return handle == nullptr || WaitForSingleObject(handle, 0) == WAIT_OBJECT_0;
}

uint64_t ThreadsLeftRunning() { return threadsLeft.load(); }

}  // namespace quorl::diag

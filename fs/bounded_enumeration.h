#pragma once

// An enumeration on a thread of its own that the caller may give up on. A server that stops
// answering can hold a thread inside the redirector for minutes; running the enumeration apart
// lets the worker that asked for it leave after a time limit, or as soon as its request is no
// longer wanted, while the abandoned thread finishes whenever the file system lets it.

#include <windows.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "common/unique_handle.h"
#include "fs/enumerate.h"

namespace quorl::fs {

// How long a worker waits for one folder before it reports the listing as failed.
inline constexpr uint32_t kEnumerationTimeLimitMs = 15000;
// Enumeration threads of one kind (network or local) that may be in flight in the process at once.
// Abandoned threads keep their places, so dead servers cannot pile up threads without bound.
inline constexpr int kMaxEnumerationThreadsPerKind = 4;
// The waiting worker looks at its stale check this often, so a superseded request frees its
// worker quickly even while the file system hangs.
inline constexpr uint32_t kEnumerationWaitSliceMs = 20;
// How long a thread that has published its outcome is given to return.
inline constexpr DWORD kEnumerationEndBoundMs = 2000;

// The process-wide count of enumeration threads of one kind that have not yet published their
// outcome, also those nobody waits for any more.
std::atomic<int>& EnumerationThreadCounter(bool network);
int EnumerationThreadsInFlight(bool network);

// What the waiting caller and the enumeration thread share. Whichever of them lets go last frees it.
template <typename Result>
struct BoundedEnumerationState {
    // The enumeration's cancellation token: set by the caller when it gives up.
    std::atomic<bool> cancel_flag{false};
    std::mutex mutex;
    std::condition_variable changed;
    bool done = false;
    std::optional<Result> result;
    std::exception_ptr error;
};

namespace internal {

// Starts a thread that runs `body` and returns its handle. Throws std::system_error when the
// thread cannot be created.
common::UniqueKernelHandle StartEnumerationThread(std::function<void()> body);

// Lets the abandoned thread go: asks its pending synchronous I/O to end and closes the handle.
void AbandonEnumerationThread(common::UniqueKernelHandle thread);

// Waits for a thread that has published its outcome to end, within kEnumerationEndBoundMs, and
// closes its handle.
void JoinEnumerationThread(common::UniqueKernelHandle& thread);

}  // namespace internal

// Runs `producer(path, cancel_flag)` on its own thread and returns its result. Throws
// EnumerationCancelled when `is_stale()` holds before or during the wait, the producer's own
// exception, or std::runtime_error "Directory enumeration timed out" after `limit_ms`, or
// "Directory provider capacity exhausted" when four threads of the kind are in flight already.
template <typename Result, typename Producer, typename StaleCheck>
Result RunBoundedEnumeration(bool network, std::wstring path, StaleCheck&& is_stale, uint32_t limit_ms,
                             Producer producer) {
    if (is_stale()) throw EnumerationCancelled();

    std::atomic<int>& counter = EnumerationThreadCounter(network);
    if (counter.fetch_add(1) >= kMaxEnumerationThreadsPerKind) {
        counter.fetch_sub(1);
        throw std::runtime_error("Directory provider capacity exhausted");
    }

    using State = BoundedEnumerationState<Result>;
    auto state = std::make_shared<State>();
    common::UniqueKernelHandle thread;
    try {
        // The thread holds only the state, the counter and its own copies of the path and the
        // producer, so it may outlive the request and the pool that started it.
        thread = internal::StartEnumerationThread(
            [state, &counter, path = std::move(path), producer = std::move(producer)]() mutable {
                try {
                    state->result.emplace(producer(path, state->cancel_flag));
                } catch (...) {
                    state->error = std::current_exception();
                }
                {
                    std::lock_guard lock(state->mutex);
                    state->done = true;
                }
                counter.fetch_sub(1);
                state->changed.notify_all();
            });
    } catch (...) {
        counter.fetch_sub(1);
        throw;
    }

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
    try {
        std::unique_lock lock(state->mutex);
        for (;;) {
            if (is_stale()) throw EnumerationCancelled();
            if (std::chrono::steady_clock::now() >= deadline) {
                throw std::runtime_error("Directory enumeration timed out");
            }
            if (state->done) break;
            state->changed.wait_for(lock, std::chrono::milliseconds(kEnumerationWaitSliceMs));
        }
    } catch (...) {
        state->cancel_flag.store(true);
        internal::AbandonEnumerationThread(std::move(thread));
        throw;
    }

    internal::JoinEnumerationThread(thread);
    if (state->error) std::rethrow_exception(state->error);
    return std::move(*state->result);
}

}  // namespace quorl::fs

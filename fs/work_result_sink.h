#pragma once

// The one way listing results reach the UI thread: a worker queues the result for the window's
// application state and posts a wake-up message, and the window procedure drains the queue. The
// message's number is the window's to choose, so the sink is handed it.

#include <windows.h>

#include <atomic>
#include <deque>
#include <mutex>
#include <vector>

#include "fs/work_item.h"

namespace quorl {

// Results waiting for one window's UI thread. Guarded by its own mutex, so workers never wait on
// the pool's lock or on the UI thread to hand a result over.
class WorkResultQueue {
public:
    // Moves a result to the end of the queue. Throws std::system_error only when the mutex cannot
    // be locked.
    void Append(app::WorkResult result);

    // Takes every queued result, oldest first (UI thread).
    std::vector<app::WorkResult> TakeAll();

private:
    std::mutex mutex_;
    std::deque<app::WorkResult> results_;
};

// The result sink that the first main window installs in the worker pool, bound to that window's
// application state.
class WorkResultSink {
public:
    // `queue` is the result queue of the window's application state; `shared_window`, when given,
    // is where the shared state records the window that drains results, and `own_window` the window
    // of the application state the sink was made for, used while none is recorded. `message` is
    // the wake-up message that the window drains the queue on.
    WorkResultSink(WorkResultQueue& queue, const std::atomic<HWND>* shared_window, HWND own_window, UINT message);

    // Queues the result and posts the wake-up message (wParam 0, lParam 0). Runs on worker threads,
    // several at once. Throws only when the queue's mutex cannot be locked.
    void Push(app::WorkResult result) const;

    void operator()(app::WorkResult result) const { Push(std::move(result)); }

private:
    WorkResultQueue* queue_;
    const std::atomic<HWND>* shared_window_;
    HWND own_window_;
    UINT message_;
};

}  // namespace quorl

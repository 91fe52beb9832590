/*
 * Hands results from worker threads to a window by a locked append followed by a posted message;
 * one drain may take several results, so a later wake-up can find the queue empty.
 */
#include "fs/work_result_sink.h"

#include <utility>

namespace quorl {

void WorkResultQueue::Append(app::WorkResult result) {
    std::lock_guard lock(mutex_);
    results_.push_back(std::move(result));
}

std::vector<app::WorkResult> WorkResultQueue::TakeAll() {
    std::deque<app::WorkResult> taken;
    {
        std::lock_guard lock(mutex_);
        // The swap keeps the lock short: the moves into the vector below hold up no appending
        // worker.
        taken.swap(results_);
    }
    std::vector<app::WorkResult> out;
    out.reserve(taken.size());
    for (app::WorkResult& result : taken) out.push_back(std::move(result));
    return out;
}

WorkResultSink::WorkResultSink(WorkResultQueue& queue, const std::atomic<HWND>* shared_window, HWND own_window,
                               UINT message)
    : queue_(&queue), shared_window_(shared_window), own_window_(own_window), message_(message) {}

void WorkResultSink::Push(app::WorkResult result) const {
    // Queued before the post, so that the woken window finds the result.
    queue_->Append(std::move(result));
    HWND window = shared_window_ ? shared_window_->load() : nullptr;
    if (!window) window = own_window_;
    // A failed post loses nothing: the result stays queued and the next wake-up drains it too.
    if (window) PostMessageW(window, message_, 0, 0);
}

}  // namespace quorl

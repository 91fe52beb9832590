/*
 * Hands the newest set of context-menu layouts to a writer on a background thread once changes
 * have paused. Enqueue overwrites the pending set and pushes its due time back; Run sleeps until
 * then, takes the set and writes it with the lock released. Discard drops the pending set and
 * raises an epoch that a running write checks through its callback.
 */
#include "app/commands/ctx_layout_saver.h"

#include <windows.h>

#include <chrono>
#include <utility>

#include "app/commands/shell_verb_loaders.h"

namespace quorl {

CtxLayoutSaver& CtxLayoutSaver::Instance() {
    static CtxLayoutSaver saver(Seams{
        [](const app::ContextLayoutMap& layouts, const std::function<bool()>& stillWanted) {
            // A failed write is not reported: the next change tries again.
            app::WriteContextLayoutCache(app::ContextLayoutCachePath(), ContextCacheVersion(), layouts, {},
                                         stillWanted);
        },
        {},
        {}});
    return saver;
}

CtxLayoutSaver::CtxLayoutSaver(Seams seams) : seams_(std::move(seams)) {}

CtxLayoutSaver::~CtxLayoutSaver() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void CtxLayoutSaver::Enqueue(uint32_t generation, app::ContextLayoutMap layouts) {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        pending_ = std::move(layouts);
        pendingGeneration_ = generation;
        dirty_ = true;
        // Each call restarts the delay: calls at ticks 1000 and 2000 leave one write, due at 3500.
        due_ = (seams_.clock ? seams_.clock() : GetTickCount64()) + kCtxLayoutSaveDelayMs;
        if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
    }
    wake_.notify_all();
}

void CtxLayoutSaver::Discard() {
    const std::lock_guard<std::mutex> lock(mutex_);
    dirty_ = false;
    pending_.clear();
    ++epoch_;
}

void CtxLayoutSaver::Wake() {
    // Taking the lock orders the wake after a thread that is about to sleep, so it is not lost.
    { const std::lock_guard<std::mutex> lock(mutex_); }
    wake_.notify_all();
}

void CtxLayoutSaver::Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        const uint64_t now = seams_.clock ? seams_.clock() : GetTickCount64();
        if (dirty_ && (stop_ || now >= due_)) {
            app::ContextLayoutMap layouts = std::move(pending_);
            pending_ = app::ContextLayoutMap();
            dirty_ = false;
            const uint32_t noted = epoch_;
            // The writer's callback takes this same non-recursive mutex, so holding it here would
            // deadlock; Enqueue and Discard also need not wait for the write.
            lock.unlock();
            if (seams_.writer) {
                seams_.writer(layouts, [this, noted] {
                    const std::lock_guard<std::mutex> check(mutex_);
                    // A Discard during the write moves the epoch from, say, 3 to 4 and makes this
                    // false; Enqueue leaves it alone.
                    return epoch_ == noted;
                });
            }
            lock.lock();
            continue;
        }
        if (dirty_) {
            if (seams_.waiting) seams_.waiting(due_);
            // Here due_ is later than now, so the unsigned difference cannot wrap.
            wake_.wait_for(lock, std::chrono::milliseconds(due_ - now));
            continue;
        }
        // Reached only with nothing pending, so stopping never skips queued layouts.
        if (stop_) return;
        if (seams_.waiting) seams_.waiting(0);
        wake_.wait(lock);
    }
}

}  // namespace quorl

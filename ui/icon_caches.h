#pragma once

// The icon caches that the renderers of all main windows share. Built empty, without a worker;
// a renderer's first icon request starts the worker.

#include <atomic>
#include <thread>

namespace quorl::ui {

// What both caches do with their worker.
class IconCacheWorker {
public:
    IconCacheWorker() = default;
    ~IconCacheWorker() { Stop(); }
    IconCacheWorker(const IconCacheWorker&) = delete;
    IconCacheWorker& operator=(const IconCacheWorker&) = delete;

    // Stops and joins the worker; the cache stays usable and starts it again on demand.
    void Stop() {
        stop.store(true);
        if (worker.joinable()) worker.join();
        stop.store(false);
    }

    std::atomic<bool> stop{false};
    std::thread worker;
};

// Icons of individual items as the shell draws them.
class ShellIconCache : public IconCacheWorker {};

// Icons by file type; emptied when the file associations change.
class FileTypeIconCache : public IconCacheWorker {};

}  // namespace quorl::ui

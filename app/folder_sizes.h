#pragma once

// Computes the sizes of folders in the background for the list views. Built without threads; the
// first size request starts them.

#include <windows.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "common/unique_handle.h"

namespace quorl::app {

class FolderSizes {
public:
    FolderSizes() = default;
    ~FolderSizes() { Stop(); }
    FolderSizes(const FolderSizes&) = delete;
    FolderSizes& operator=(const FolderSizes&) = delete;

    // Raises the stop flag, wakes every thread (event, condition, a directory read in progress),
    // joins them and closes the handles. Safe when idle.
    void Stop();

    std::atomic<bool> stop{false};
    // Set by a worker when sizes changed; the UI thread takes it by exchange.
    std::atomic<bool> updated{false};
    common::UniqueKernelHandle wakeEvent;
    std::mutex mutex;
    std::condition_variable wake;
    std::vector<std::thread> threads;
};

}  // namespace quorl::app

#pragma once

// The file-operation engine of the process. Built idle: empty queues and tables, no worker
// threads and an empty notify callback; window creation starts it.

#include <windows.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace quorl::ops {

class OpsManager {
public:
    using NotifyCallback = std::function<void()>;

    OpsManager() = default;
    // Stops its threads before the queues and callbacks they use are released.
    ~OpsManager();
    OpsManager(const OpsManager&) = delete;
    OpsManager& operator=(const OpsManager&) = delete;

    // Raises the stop flag, wakes and joins the workers and drops the notify callback. Safe when
    // idle. Must not run on a worker of this engine.
    void Stop();

    // The window that receives progress, and whether copies are verified; read by the workers.
    std::atomic<HWND> ownerWindow{nullptr};
    std::atomic<bool> verifyCopies{false};
    // Set by a worker when an operation finished; the UI thread takes it by exchange.
    std::atomic<bool> finished{false};

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    NotifyCallback notify_;
    std::vector<std::thread> workers_;
};

}  // namespace quorl::ops

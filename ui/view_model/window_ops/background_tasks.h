#pragma once

// The background tasks that commands started and that may still run on other threads. Each task
// holds its record; the table's copy lets the process cancel what is still running.

#include <atomic>
#include <cstdint>
#include <memory>
#include <unordered_map>

namespace quorl::app {

struct BackgroundTask {
    std::atomic<bool> cancel{false};
};

class BackgroundTaskTable {
public:
    BackgroundTaskTable() = default;
    // A task that outlives the process state sees its cancel flag and stops on its own.
    ~BackgroundTaskTable() {
        for (auto& [id, task] : tasks) {
            if (task) task->cancel.store(true);
        }
    }
    BackgroundTaskTable(const BackgroundTaskTable&) = delete;
    BackgroundTaskTable& operator=(const BackgroundTaskTable&) = delete;

    std::unordered_map<uint64_t, std::shared_ptr<BackgroundTask>> tasks;
};

}  // namespace quorl::app

#pragma once

// Records the programs a window's operation manager would start, in place of starting them, for
// tests that open files or run programs through the shell-open thread.

#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <vector>

#include "ops/ops_manager.h"

namespace quorl::test {

class ProgramStartRecorder {
public:
    void Install(ops::OpsManager& manager) {
        manager.SetProgramStartFunction([this](const ops::ProgramStart& start, HWND) -> uint32_t {
            {
                std::lock_guard lock(mutex_);
                starts_.push_back(start);
            }
            changed_.notify_all();
            return 0;
        });
    }

    // The next recorded start, waited for at most five seconds; false when none came.
    bool Next(ops::ProgramStart& out) {
        std::unique_lock lock(mutex_);
        if (!changed_.wait_for(lock, std::chrono::seconds(5), [this] { return taken_ < starts_.size(); })) return false;
        out = starts_[taken_++];
        return true;
    }

    size_t Count() {
        std::lock_guard lock(mutex_);
        return starts_.size();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<ops::ProgramStart> starts_;
    size_t taken_ = 0;
};

}  // namespace quorl::test

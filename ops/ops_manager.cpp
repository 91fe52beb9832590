#include "ops/ops_manager.h"

namespace quorl::ops {

OpsManager::~OpsManager() { Stop(); }

void OpsManager::Stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& worker : workers_) {
        if (worker.joinable()) worker.join();
    }
    workers_.clear();
    std::lock_guard lock(mutex_);
    notify_ = nullptr;
    stopping_ = false;
}

}  // namespace quorl::ops

#pragma once

// Runs one runner of the manager on the caller's thread, as the worker would, for tests and
// benchmark programs.

#include <vector>

#include "ops/ops_manager.h"

namespace quorl::ops {

struct OpsManagerRunnerAccess {
    static void RunTransfer(OpsManager& manager, const OpRequest& request, uint64_t seq) {
        manager.RunTransfer(request, seq);
    }
    static std::vector<UndoEntry> UndoHistory(OpsManager& manager) {
        std::lock_guard lock(manager.statusMutex_);
        return std::vector<UndoEntry>(manager.undoHistory_.begin(), manager.undoHistory_.end());
    }
    static std::vector<std::wstring> RemovedSources(OpsManager& manager) { return manager.removedSources_; }
};

}  // namespace quorl::ops

#pragma once

// Runs the manager's runners on a constructed manager, without its worker.

#include <cstdint>

#include "ops/ops_manager.h"

namespace quorl::ops {

class OpsManagerTestAccess {
public:
    static void RunShellOp(OpsManager& manager, const OpRequest& request, uint64_t seq) {
        manager.RunShellOp(request, seq);
    }
    static void RecordUndoEntry(OpsManager& manager, const OpRequest& request,
                                const std::optional<std::vector<std::wstring>>& results, bool replacedItems) {
        manager.RecordUndoEntry(request, results, replacedItems);
    }
    static void Close(OpsManager& manager) {
        std::lock_guard lock(manager.statusMutex_);
        manager.closed_ = true;
    }
    static uint64_t DeferredUndoGroup(OpsManager& manager) {
        std::lock_guard lock(manager.statusMutex_);
        return manager.deferredUndoGroup_;
    }
    static AuthorizationChoice WaitForAuthorization(OpsManager& manager, uint64_t taskSeq, const std::wstring& reason,
                                                    const std::wstring& item) {
        return manager.WaitForAuthorization(taskSeq, reason, item);
    }
    static size_t HistorySize(OpsManager& manager) {
        std::lock_guard lock(manager.statusMutex_);
        return manager.undoHistory_.size();
    }
};

}  // namespace quorl::ops

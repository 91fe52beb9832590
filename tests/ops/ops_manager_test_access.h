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
    // Marks a copy, move or delete as running, as its runner does, so that CancelCurrent reaches
    // what the test runs in its place.
    static void MarkRunning(OpsManager& manager, bool running) { manager.inProcessTransfer_ = running; }
    // A permission question waits and has no answer yet.
    static bool QuestionWaits(OpsManager& manager) {
        std::lock_guard lock(manager.promptMutex_);
        return manager.authorizationTask_ != 0 && !manager.authorizationAnswered_;
    }
    static size_t HistorySize(OpsManager& manager) {
        std::lock_guard lock(manager.statusMutex_);
        return manager.undoHistory_.size();
    }
};

}  // namespace quorl::ops

#pragma once

// Reaches the members of a manager that its worker thread calls, for tests that run them without
// the worker.

#include <mutex>
#include <string>

#include "ops/ops_manager.h"

namespace quorl::ops {

struct OpsManagerTestSeam {
    static bool PrepareLockRetry(OpsManager& manager, OpRequest& request, uint64_t seq) {
        return manager.PrepareLockRetry(request, seq);
    }
    static LockReport RecordLockHolders(OpsManager& manager, const OpRequest& request, uint64_t seq, HRESULT result,
                                        const std::wstring& message) {
        return manager.RecordLockHolders(request, seq, result, message);
    }
    static void ConfigureShellCallbacks(OpsManager& manager) { manager.ConfigureShellCallbacks(); }
    // What a worker does before it waits for the shell host's answer to the request.
    static void AwaitShellRequest(OpsManager& manager, uint32_t requestId) {
        {
            std::lock_guard lock(manager.shellResultMutex_);
            manager.awaitedShellRequests_.insert(requestId);
        }
        manager.currentShellRequest_ = requestId;
        manager.shellRequestRunning_ = true;
        manager.lastShellActivity_ = GetTickCount64();
    }
    static bool WaitShellDone(OpsManager& manager, uint32_t requestId, uint32_t& code, bool& flag,
                              std::wstring& message) {
        return manager.WaitShellDone(requestId, code, flag, message);
    }
    static void DropShellOpens(OpsManager& manager) {
        std::lock_guard lock(manager.shellMutex_);
        manager.shellQueue_.clear();
    }
    static uint32_t CurrentShellRequest(OpsManager& manager) { return manager.currentShellRequest_.load(); }
    // Forgets the requests a stopped manager still queues, so that a test starting its worker runs
    // none of what earlier tests left.
    static void DropQueuedRequests(OpsManager& manager) {
        std::lock_guard lock(manager.statusMutex_);
        manager.requestQueue_.clear();
    }
};

}  // namespace quorl::ops

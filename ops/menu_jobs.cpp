// The menu-job thread: queries, invocations and releases of the shell's context-menu entries, sent to
// the shell host one after the other so that no window waits for the host.

#include <utility>

#include "ops/ops_manager.h"

namespace quorl::ops {

void OpsManager::SetShellHostLink(ShellHostLink link) {
    std::lock_guard lock(menuMutex_);
    shellHost_ = std::move(link);
}

ShellHostLink OpsManager::ShellHost() {
    std::lock_guard lock(menuMutex_);
    return shellHost_;
}

void OpsManager::MenuJobThread() {
    for (;;) {
        MenuJob job;
        {
            std::unique_lock lock(menuMutex_);
            menuWake_.wait(lock, [this] { return !menuJobs_.empty() || !menuRunning_; });
            // A stopped manager drops what is queued: the menus that asked are gone with their windows.
            if (!menuRunning_) return;
            job = std::move(menuJobs_.front());
            menuJobs_.pop_front();
            menuBusy_ = true;
        }
        DispatchMenuJob(job);
        std::lock_guard lock(menuMutex_);
        menuBusy_ = false;
    }
}

void OpsManager::AnswerMenuQueryEmpty(uint32_t jobId) {
    MenuItemsCallback callback;
    {
        std::lock_guard lock(menuMutex_);
        callback = menuCallback_;
    }
    if (callback) callback(jobId, {}, false, ShellMenuAnswer{});
}

void OpsManager::CountMenuResult() {
    ++menuResultsChanged_;
    Notify();
}

void OpsManager::DispatchMenuJob(const MenuJob& job) {
    const ShellHostLink host = ShellHost();
    if (job.kind == 0) {
        const uint32_t jobId = job.jobId;
        const auto onId = [this, jobId](uint32_t requestId) {
            std::lock_guard lock(menuMutex_);
            menuJobRequests_[jobId] = requestId;
            menuRequestJobs_[requestId] = jobId;
        };
        const uint32_t requestId =
            host.startMenuQuery ? host.startMenuQuery(job.paths, job.queryValue, job.flagA, job.flagB, job.secondPaths, onId)
                                : 0;
        // Only a disabled client gives no id; the window then shows its menu without the shell's entries.
        if (requestId == 0) AnswerMenuQueryEmpty(jobId);
        return;
    }
    uint32_t queryRequest = 0;
    {
        std::lock_guard lock(menuMutex_);
        const auto found = menuJobRequests_.find(job.jobId);
        if (found == menuJobRequests_.end()) return;
        queryRequest = found->second;
        menuJobRequests_.erase(found);
        menuRequestJobs_.erase(queryRequest);
    }
    if (job.kind == 2) {
        if (host.endMenuSession) host.endMenuSession(queryRequest);
        return;
    }
    if (job.kind != 1) return;
    const auto onId = [this](uint32_t requestId) {
        std::lock_guard lock(menuMutex_);
        menuInvokesRunning_.insert(requestId);
    };
    const uint32_t requestId =
        host.invokeMenuCommand ? host.invokeMenuCommand(queryRequest, job.commandId, job.text1, job.text2, onId) : 0;
    // A window that waits for the command's end must hear of it also when it never started.
    if (requestId == 0) CountMenuResult();
}

}  // namespace quorl::ops
